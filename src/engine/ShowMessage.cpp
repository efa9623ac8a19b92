/*
 * Routes program messages. While a backup runs, showMessage logs the text, adds a row to the
 * message window, counts errors and messages, and returns the request's silentAnswer at once;
 * otherwise it opens a box and returns the answer. showWorkError builds a handler's general error
 * box from the work it was doing.
 */
#include "engine/ShowMessage.h"

#include "engine/AppContext.h"
#include "engine/BackupLog.h"

using namespace Qt::StringLiterals;

namespace {
QString iconWord(int buttons)
{
    // Critical wins over the other icon flags; Information or Question give "information", and
    // anything else gives "attention".
    if (buttons & vb::Critical)
        return QStringLiteral("stop");
    if (buttons & (vb::Information | vb::Question))
        return QStringLiteral("information");
    return QStringLiteral("attention");
}
} // namespace

int showMessage(AppContext& ctx, const MessageRequest& request)
{
    RunState& run = ctx.run;
    const QDateTime now = ctx.clock.now();
    if (run.backupRunning) {
        BackupLog::addMessageLine(run, now.time(), request.text);
        RunMessage row;
        row.time = now;
        // The log always gets request.text, while the window row takes windowText when one is set.
        row.text = request.windowText.isEmpty() ? request.text : request.windowText;
        // A critical box or a question counts as an error, and so does a silent-mode warning when
        // the run has no main window.
        if ((request.warningInSilentMode && run.silentMode) || (request.buttons & (vb::Critical | vb::Question)))
            ++run.backupErrors;
        row.iconWord = iconWord(request.buttons);
        row.warning = request.warningInSilentMode;
        row.buttons = request.buttons;
        row.kind = request.kind;
        row.backupFileObject = request.backupFileObject;
        // Every message of a run names the run's job, so that the message window can open it.
        row.taskFileName = request.taskFileName.isEmpty() ? ctx.job.fileName : request.taskFileName;
        // End-of-run messages are left out of this count, which covers the rows the run itself
        // produced.
        if (!(request.buttons & vb::EndOfRunMessage))
            ++run.messagesThisRun;
        ctx.ui.addRunMessage(row);
        return request.silentAnswer;
    }

    const QString title = request.title.isEmpty() ? ctx.tr(u"%Productname%"_s) : request.title;
    return ctx.ui.messageBox(request.text, request.buttons, title);
}

namespace {
QString workText(AppContext& ctx, FailedWork work)
{
    switch (work) {
    case FailedWork::Unknown:
        break;
    case FailedWork::BackupRun:
        return ctx.tr(u"Fehler bei der Sicherung"_s);
    case FailedWork::StartingRun:
        return ctx.tr(u"Fehler beim Start der Sicherung"_s);
    case FailedWork::ScheduleCheck:
        return ctx.tr(u"Fehler bei der Prüfung der Zeitpläne"_s);
    case FailedWork::MediumInserted:
        return ctx.tr(u"Fehler bei der Sicherung auf einen eingelegten Datenträger"_s);
    case FailedWork::BeforeLogOff:
        return ctx.tr(u"Fehler bei den Sicherungen vor dem Abmelden"_s);
    case FailedWork::BackgroundCommand:
        return ctx.tr(u"Fehler bei einem Befehl an die Hintergrundinstanz"_s);
    case FailedWork::Check:
        return ctx.tr(u"Fehler bei der Überprüfung"_s);
    }
    return {};
}
} // namespace

void showWorkError(AppContext& ctx, FailedWork work, int number, const QString& description)
{
    QString text;
    // No ctx.tr is used here, so this text does not pass through the translation at all.
    if (work == FailedWork::Unknown)
        text = u"Der Fehler "_s + QString::number(number) + u" ist aufgetreten: "_s + description;
    else
        text = workText(ctx, work) + u": ["_s + QString::number(number) + u"] "_s + description;
    ctx.ui.messageBox(text, vb::Critical, ctx.programTitle);
}
