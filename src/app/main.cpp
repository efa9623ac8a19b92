/*
 * Entry point of qvsafe. It picks a Qt platform when there is no display and builds a console
 * context. It answers --version, --help and --demo itself and hands every other command line to
 * StartUp. The start's outcome chooses what happens next: an ended start returns its exit code,
 * and /add with /close adds the item and ends. A one-shot run backs the job up once, with a
 * printer and a mailer that only reports that mail is unavailable. The background and interactive
 * roles, and /add without /close, print that the function is not available yet and return 1.
 */
#include "app/CommandLine.h"
#include "app/CommandLineItem.h"
#include "app/DemoJob.h"
#include "app/StartUp.h"
#include "app/UnavailableLogMailer.h"
#include "engine/BackupRun.h"
#include "engine/ui/QPrinterLogPrinter.h"
#include "platform/AppFolders.h"
#include "util/AppContext.h"
#include "util/ConsoleUi.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
void print(std::FILE* stream, const QString& text)
{
    // fputs writes the UTF-8 bytes without a line end, so the newline is written separately.
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

void printHelp(AppContext& ctx)
{
    print(stdout, ctx.tr(u"Aufruf: qvsafe [AUFTRAG] [Schalter]"_s));
    print(stdout, QString());
    // Each pair is the option column and its description; options written the same in every
    // language are left untranslated.
    const std::pair<QString, QString> lines[] = {
        {ctx.tr(u"AUFTRAG"_s), ctx.tr(u"Öffnet diesen Auftrag (.qvb wird ergänzt)"_s)},
        {ctx.tr(u"/start AUFTRAG"_s), ctx.tr(u"Führt den Auftrag einmal aus; Rückgabewert 0, 1 oder 2"_s)},
        {u"/silent"_s, ctx.tr(u"Startet im Hintergrund für automatische Sicherungen"_s)},
        {ctx.tr(u"/add QUELLE ZIEL"_s), ctx.tr(u"Fügt dem Auftrag ein Element hinzu"_s)},
        {u"/close"_s, ctx.tr(u"Mit /add: ohne Fenster hinzufügen, Auftrag speichern und beenden"_s)},
        {u"/zip, /encrypt, /direct"_s, ctx.tr(u"Mit /add: gepackt, verschlüsselt, ohne ganzen Pfad sichern"_s)},
        {u"/chk"_s, ctx.tr(u"Mit /add: Sicherung nach dem Durchlauf prüfen"_s)},
        {u"/edit"_s, ctx.tr(u"Öffnet das Hauptfenster statt des einfachen Modus"_s)},
        {ctx.tr(u"--demo [ORDNER]"_s),
         ctx.tr(u"Sichert einen Beispielordner zweimal und zeigt Sicherung und Protokoll"_s)},
        {u"--console"_s, ctx.tr(u"Ohne Fenster arbeiten; Meldungen auf die Standardfehlerausgabe"_s)},
        {u"--help, --version"_s, ctx.tr(u"Diese Hilfe, die Version"_s)},
    };
    for (const auto& [option, text] : lines)
        print(stdout, u"  "_s + option.leftJustified(26) + text);
}
} // namespace

int main(int argc, char** argv)
{
    // Without a display the program works on the console; Qt still needs a platform for printing.
    const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    // An explicit QT_QPA_PLATFORM is respected. This has to happen before QApplication is
    // constructed, because the platform is chosen there.
    if (!hasDisplay && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"qvsafe"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));

    // mid(1) drops the program path, leaving only the user's arguments.
    QStringList args = QCoreApplication::arguments().mid(1);
    args.removeAll(u"--console"_s); // windows come with later roles; every role uses the console for now

    ConsoleUi ui;
    SystemClock clock;
    AppContext ctx(ui, clock, RegistryFiles::standard(), AppFolders::programFolder());

    // With no arguments value(0) is an empty string, which matches none of the checks below, so
    // the start goes on to StartUp.
    const QString first = args.value(0);
    if (first == u"--version"_s) {
        print(stdout, u"qvsafe (Quarvel Backup) "_s + QCoreApplication::applicationVersion());
        return 0;
    }
    if (first == u"--help"_s || first == u"-h"_s) {
        // The help is translated, so the language setting is loaded first; the version line needs
        // no translation.
        LoadLanguageSetting(ctx.registry, ctx.translator, QLocale::system());
        printHelp(ctx);
        return 0;
    }
    if (first == u"--demo"_s)
        return runDemo(args.value(1), AppFolders::programFolder());

    StartUp startUp(ctx);
    // The remaining arguments are joined by joinArguments into the one command line that
    // StartUp.Main takes.
    const StartOutcome outcome = startUp.Main(joinArguments(args));
    switch (outcome.role) {
    case StartRole::Ended:
        return outcome.exitCode;
    case StartRole::AddItem:
        if (outcome.commandLine.close)
            return addItemAndClose(ctx, outcome.commandLine);
        break;
    case StartRole::OneShot: {
        QPrinterLogPrinter printer;
        UnavailableLogMailer mailer(ctx);
        BackupRun run(ctx, printer, mailer);
        // The exit code is read from the run after it has ended; the help names 0, 1 or 2.
        run.subMakeBackupNow(outcome.jobFile);
        return run.exitCode();
    }
    case StartRole::Background:
    case StartRole::Interactive:
        break;
    }
    // Reached for the background and interactive roles, and for /add without /close.
    print(stderr, ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s));
    return 1;
}
