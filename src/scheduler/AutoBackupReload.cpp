#include "scheduler/AutoBackupReload.h"

#include "engine/AppContext.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
QString idKey(const Recordset& row)
{
    return u"id="_s + row.field(col::Id).toString();
}
} // namespace

bool reloadAutoBackups(AppContext& ctx)
{
    QHash<QString, QVariant> lastStarted;
    QSet<QString> running;
    for (auto row = ctx.autoBackups->clone(); !row->eof(); row->moveNext()) {
        lastStarted.insert(idKey(*row), row->field(col::LastStartedAt));
        if (row->field(col::bWhileWorking).toBool())
            running.insert(idKey(*row));
    }

    // Without the file the running instance would fire nothing until its next start: keep what it has.
    std::unique_ptr<Recordset> previous = std::move(ctx.autoBackups);
    if (!loadRecordset(ctx)) {
        ctx.autoBackups = std::move(previous);
        return false;
    }
    for (auto row = ctx.autoBackups->clone(); !row->eof(); row->moveNext()) {
        // A run of this instance is in progress whatever the file says.
        row->setField(col::bWhileWorking, running.contains(idKey(*row)));
        if (row->field(col::bChanged).toBool()) {
            row->setField(col::bChanged, false);
            continue;
        }
        const auto remembered = lastStarted.constFind(idKey(*row));
        if (remembered != lastStarted.constEnd())
            row->setField(col::LastStartedAt, *remembered);
    }
    return true;
}
