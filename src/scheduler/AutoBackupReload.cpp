#include "scheduler/AutoBackupReload.h"

#include "scheduler/AutoBackupDefinitions.h"
#include "store/cRecordset.h"
#include "engine/AppContext.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
QString idKey(const cRecordset& row)
{
    return u"id="_s + row.Fields(col::Id).toString();
}
} // namespace

bool subReloadAutoBackups(AppContext& ctx)
{
    QHash<QString, QVariant> lastStarted;
    for (auto row = ctx.autoBackups->Clone(); !row->Eof(); row->MoveNext())
        lastStarted.insert(idKey(*row), row->Fields(col::LastStartedAt));

    // Without the file the running instance would fire nothing until its next start: keep what it has.
    std::unique_ptr<cRecordset> previous = std::move(ctx.autoBackups);
    if (!LoadRecordSet(ctx)) {
        ctx.autoBackups = std::move(previous);
        return false;
    }
    for (auto row = ctx.autoBackups->Clone(); !row->Eof(); row->MoveNext()) {
        if (row->Fields(col::bChanged).toBool()) {
            row->setFields(col::bChanged, false);
            continue;
        }
        const auto remembered = lastStarted.constFind(idKey(*row));
        if (remembered != lastStarted.constEnd())
            row->setFields(col::LastStartedAt, *remembered);
    }
    return true;
}
