#include "engine/ShutdownAfterBackup.h"

#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "engine/ShowMessage.h"
#include "platform/SessionControl.h"
#include "store/JobItems.h"

using namespace Qt::StringLiterals;

namespace {
int ask(AppContext& ctx, const QString& text, int buttons)
{
    MessageRequest request;
    request.text = text;
    request.buttons = buttons;
    return showMessage(ctx, request);
}
} // namespace

bool backupThenShutdown(AppContext& ctx, BackupRun& run, SessionControl& session)
{
    if (JobItems::readItems(*ctx.job.table).isEmpty()) {
        ask(ctx, ctx.tr(u"Sie haben keine Pfade angegeben, die gesichert werden sollen."_s), vb::Critical);
        return false;
    }
    const QString question =
        ctx.tr(u"Sind Sie sicher, dass Sie nach dem erfolgreichen Backup den Computer herunterfahren möchten?"_s) +
        u"\r\n\r\n"_s +
        ctx.tr(u"Wichtig: Bitte schliessen Sie erst alle offenen Anwendungen und speichern Sie Ihre offenen "
               u"Dokumente."_s);
    if (ask(ctx, question, vb::YesNo | vb::Exclamation) != vb::Yes)
        return false;
    if (ctx.job.changed) {
        if (ask(ctx, ctx.tr(u"Wenn Sie fortfahren, werden die Änderungen am aktuellen Auftrag gespeichert."_s),
                vb::OKCancel | vb::Information) != vb::OK)
            return false;
        if (!saveBackupSet(ctx, ctx.job.fileName))
            return false;
    }
    run.makeBackupNow(ctx.job.fileName);
    // A cancelled run never powers off: the person is at the screen and stopped it.
    if (ctx.run.lastRunCancelled)
        return false;
    // After errors or warnings the person reads them first and then decides; only a clean run powers off
    // on its own.
    const bool problems =
        !ctx.run.runSucceeded || ctx.run.backupErrors > 0 || ctx.run.failedFiles > 0 || ctx.run.messagesThisRun > 0;
    const bool messagesWereShown = ctx.ui.waitWhileRunMessagesShown();
    if ((problems || messagesWereShown) &&
        ask(ctx, ctx.tr(u"Möchten Sie den Computer jetzt herunterfahren?"_s), vb::YesNo | vb::Question) != vb::Yes)
        return false;
    if (session.powerOff())
        return true;
    // The login manager refuses (another session is open, policy) or cannot be reached: the person waits for a
    // machine that does not go off unless told.
    ask(ctx,
        ctx.tr(
            u"Der Computer wird nicht heruntergefahren: Die Sitzungsverwaltung des Systems (logind) hat das Ausschalten abgelehnt oder ist nicht erreichbar."_s),
        vb::Exclamation);
    return false;
}
