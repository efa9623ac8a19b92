/*
 * Before the session ends, runs the before-log-off definitions. It then either lets the system end
 * the session or, when the end was held back, ends it itself through SessionControl, after a
 * confirmation if warnings came up. The hooks tie the pass to the owning instance's job runner and
 * message window.
 */
#include "scheduler/LogOffPass.h"

#include "engine/AppContext.h"
#include "platform/SessionControl.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ScheduleRules.h"
#include "store/Recordset.h"
#include "util/UiPort.h"

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
void runDefinitions(AppContext& ctx, const LogOffPassHooks& hooks)
{
    // A cursor of its own: runs yield to the event loop, and a reload may replace the table meanwhile.
    for (auto row = ctx.autoBackups->clone(); !row->eof(); row->moveNext()) {
        if (row->field(col::Modus).toInt() == int(TriggerKind::BeforeLogOff) && row->field(col::bActive).toBool())
            hooks.runJob(row->field(col::File).toString());
    }
}

bool userWantsToEnd(AppContext& ctx, SessionEndKind kind)
{
    const QString question = kind == SessionEndKind::LogOff ? u"Möchten Sie die Windows-Sitzung jetzt beenden?"_s
                                                            : u"Möchten Sie den Computer jetzt herunterfahren?"_s;
    return ctx.ui.messageBox(ctx.tr(question), vb::YesNo | vb::Question, ctx.programTitle) == vb::Yes;
}
} // namespace

LogOffOutcome runLogOffPass(AppContext& ctx, const SessionEndRequest& request, const LogOffPassHooks& hooks,
                            SessionControl& control)
{
    // Warnings are counted afresh only while the message window is hidden; while it stays open,
    // earlier warnings still count.
    if (!hooks.messageWindowShown())
        hooks.resetWarnings();
    runDefinitions(ctx, hooks);
    if (!request.heldBack)
        return LogOffOutcome::SessionEnding;
    // Only runs that left warnings make the user decide; without them the session ends without
    // asking.
    if (hooks.warningCount() > 0) {
        hooks.waitForMessageWindowClosed();
        if (!userWantsToEnd(ctx, request.kind))
            return LogOffOutcome::SessionStays;
    }
    // A failed end is only logged and reported as SessionStays.
    const bool ended = request.kind == SessionEndKind::LogOff ? control.logOff() : control.powerOff();
    if (!ended)
        qWarning("qvsafe: the login manager did not end the session");
    return ended ? LogOffOutcome::SessionEnding : LogOffOutcome::SessionStays;
}
