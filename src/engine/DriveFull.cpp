#include "engine/DriveFull.h"

#include "engine/BackupLog.h"
#include "engine/ShowMessage.h"
#include "platform/MountTable.h"
#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

DriveFullAnswer askDriveFull(AppContext& ctx, const QString& file, const QString& place)
{
    RunState& run = ctx.run;
    ++run.failedFiles;
    const QString full = ctx.tr(u"Der Datenträger %1 ist voll."_s, {ctx.mounts().mountPointOf(place)});
    const QString given = full + u" - "_s + ctx.tr(u"Der Pfad wurde nicht weiter gesichert."_s);
    if (run.silentSwitch) {
        MessageRequest request;
        request.text = given;
        request.buttons = vb::Critical;
        request.warningInSilentMode = true;
        request.silentAnswer = vb::Yes;
        showMessage(ctx, request);
        return DriveFullAnswer::Stop;
    }
    BackupLog::addMessageLine(run, ctx.clock.now().time(), given);
    const QString text = ctx.tr(u"Datei:"_s) + u"\r\n\r\n"_s + file + u"\r\n\r\n"_s + full;
    switch (ctx.ui.messageBox(text, vb::RetryCancel | vb::Critical, ctx.tr(u"Datenträger voll"_s))) {
    case vb::Retry:
        return DriveFullAnswer::Retry;
    case vb::Cancel:
        return DriveFullAnswer::Stop;
    default:
        return DriveFullAnswer::GoOn;
    }
}
