/*
 * Builds the disk-full question from the mount point that holds a place. It then either asks the
 * user through the UI port or, in a silent run, shows a message and answers Stop.
 */
#include "engine/DriveFull.h"

#include "engine/AppContext.h"
#include "engine/BackupLog.h"
#include "engine/ShowMessage.h"
#include "platform/MountTable.h"

using namespace Qt::StringLiterals;

DriveFullQuestion driveFullQuestion(AppContext& ctx, const QString& file, const QString& place)
{
    const QString mountPoint = ctx.mounts().mountPointOf(place);
    return {file, mountPoint, ctx.tr(u"Datei:"_s), ctx.tr(u"Der Datenträger %1 ist voll."_s, {mountPoint}),
            ctx.tr(u"Datenträger voll"_s)};
}

DriveFullAnswer askDriveFull(AppContext& ctx, const QString& file, const QString& place)
{
    RunState& run = ctx.run;
    // Counted before either branch, so every call adds one failed file, even when the user then
    // chooses to retry.
    ++run.failedFiles;
    const DriveFullQuestion question = driveFullQuestion(ctx, file, place);
    const QString given = question.fullText + u" - "_s + ctx.tr(u"Der Pfad wurde nicht weiter gesichert."_s);
    if (run.silentSwitch) {
        MessageRequest request;
        request.text = given;
        request.buttons = vb::Critical;
        request.warningInSilentMode = true;
        request.silentAnswer = vb::Yes;
        showMessage(ctx, request);
        return DriveFullAnswer::Stop;
    }
    // The line is logged before the dialog opens, so it is in the log whatever the answer.
    BackupLog::addMessageLine(run, ctx.clock.now().time(), given);
    return ctx.ui.askDriveFull(question);
}
