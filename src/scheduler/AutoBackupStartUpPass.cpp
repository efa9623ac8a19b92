/*
 * Walks a clone of ctx.autoBackups, reads each row into schedule fields and passes it with the
 * clock's current time to decideStartUp; the three wishes of the decisions are OR-ed into one
 * result. runStartUpPass also writes each decision's row back and runs the job when asked, while
 * triggersWanted only collects.
 */
#include "scheduler/AutoBackupStartUpPass.h"

#include "engine/AppContext.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/ScheduleRules.h"
#include "store/Recordset.h"

#include <QCoreApplication>

namespace col = AutoBackupColumn;

namespace {
void addDecision(StartUpPassResult& result, const StartUpDecision& decision)
{
    // Flags only ever turn on: one definition that asks to stay resident is enough, whatever the
    // others decide.
    result.stayResident = result.stayResident || decision.stayResident;
    result.armLogOff = result.armLogOff || decision.armLogOff;
    result.watchMedia = result.watchMedia || decision.watchMedia;
}
} // namespace

StartUpPassResult triggersWanted(AppContext& ctx)
{
    StartUpPassResult result;
    for (auto row = ctx.autoBackups->clone(); !row->eof(); row->moveNext())
        addDecision(result, decideStartUp(readScheduleRow(*row), ctx.clock.now()));
    return result;
}

StartUpPassResult runStartUpPass(AppContext& ctx, const std::function<void(const QString& jobFile)>& runJob,
                                 const std::function<bool()>& stop)
{
    // Service mode starts with stayResident set, so the instance stays even when no definition
    // waits.
    StartUpPassResult result{.stayResident = ctx.serviceMode};
    // A second cursor: the runs load jobs, and the definitions table may be replaced by a reload meanwhile.
    for (auto row = ctx.autoBackups->clone(); !row->eof() && !stop(); row->moveNext()) {
        const StartUpDecision decision = decideStartUp(readScheduleRow(*row), ctx.clock.now());
        writeScheduleRow(*row, decision.row);
        addDecision(result, decision);
        if (decision.runNow)
            runJob(row->field(col::File).toString());
        QCoreApplication::processEvents();
    }
    return result;
}
