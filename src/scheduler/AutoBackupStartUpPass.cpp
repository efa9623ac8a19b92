#include "scheduler/AutoBackupStartUpPass.h"

#include "scheduler/AutoBackupDefinitions.h"
#include "store/cRecordset.h"
#include "engine/AppContext.h"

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
    for (auto row = ctx.autoBackups->Clone(); !row->Eof() && !stop(); row->MoveNext()) {
        const int modus = row->Fields(col::Modus).toInt();
        if (modus == AfterLogOn) {
            if (row->Fields(col::bActive).toBool())
                runJob(row->Fields(col::File).toString());
        } else {
            stay = true;
            if (modus == Interval)
                row->setFields(col::LastStartedAt, ctx.clock.now());
        }
        QCoreApplication::processEvents();
    }
    return stay || ctx.ServiceMode;
}
