#include "scheduler/AutoBackupStartUpPass.h"

#include "engine/AppContext.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"

#include <QCoreApplication>

namespace col = AutoBackupColumn;

namespace {
constexpr int AfterLogOn = 2;
constexpr int Interval = 5;
} // namespace

bool runStartUpPass(AppContext& ctx, const std::function<void(const QString& jobFile)>& runJob,
                    const std::function<bool()>& stop)
{
    bool stay = false;
    // A second cursor: the runs load jobs, and the definitions table may be replaced by a reload meanwhile.
    for (auto row = ctx.autoBackups->clone(); !row->eof() && !stop(); row->moveNext()) {
        const int mode = row->field(col::Modus).toInt();
        if (mode == AfterLogOn) {
            if (row->field(col::bActive).toBool())
                runJob(row->field(col::File).toString());
        } else {
            stay = true;
            if (mode == Interval)
                row->setField(col::LastStartedAt, ctx.clock.now());
        }
        QCoreApplication::processEvents();
    }
    return stay || ctx.serviceMode;
}
