#include "app/CommandLine.h"
#include "app/CommandLineItem.h"
#include "app/CommandLineSettings.h"
#include "app/EntryPoint.h"
#include "app/StartUp.h"
#include "app/ui/BackgroundInstance.h"
#include "app/ui/DemoJob.h"
#include "app/ui/InteractiveApp.h"
#include "app/ui/JobRunLock.h"
#include "app/ui/WindowedOneShot.h"
#include "cleanup/PruneCommand.h"
#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/ui/QPrinterLogPrinter.h"
#include "mail/SmtpLogMailer.h"
#include "platform/AppFolders.h"
#include "platform/TerminationSignals.h"
#include "restore/CommandLineRestore.h"
#include "restore/TerminalRestoreUi.h"
#include "store/ui/AccessKeyGuard.h"
#include "util/ConsoleUi.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

void printHelp(AppContext& ctx)
{
    print(stdout, ctx.tr(u"Aufruf: qvsafe [AUFTRAG] [Schalter]"_s));
    print(stdout, QString());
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
        {ctx.tr(u"--restore ORT [PFAD...]"_s),
         ctx.tr(u"Stellt Dateien aus der Sicherung ORT wieder her (ohne Fenster); Rückgabewert 0, 1 oder 2"_s)},
        {u"  "_s + ctx.tr(u"--to ORDNER"_s),
         ctx.tr(u"Mit --restore: in ORDNER statt an den ursprünglichen Speicherort"_s)},
        {u"  "_s + ctx.tr(u"--date DATUM"_s),
         ctx.tr(u"Mit --restore: die Fassung von diesem Zeitpunkt (\"JJJJ-MM-TT HH:MM\")"_s)},
        {u"  --overwrite"_s, ctx.tr(u"Mit --restore: vorhandene Dateien ersetzen"_s)},
        {u"--settings list"_s, ctx.tr(u"Zeigt die Einstellungen (Passwörter nur, ob sie gesetzt sind)"_s)},
        {ctx.tr(u"--settings set NAME WERT"_s), ctx.tr(u"Setzt eine Einstellung; Rückgabewert 0, bei Fehlern 2"_s)},
        {ctx.tr(u"--settings password ART"_s),
         ctx.tr(u"Setzt das Passwort ART (encryption, ftp, smtp): vom Terminal ohne Echo oder die erste Zeile der "
                u"Standardeingabe"_s)},
        {ctx.tr(u"--prune ORT"_s),
         ctx.tr(u"Entfernt historisierte Dateien aus der Sicherung ORT (ohne Fenster); Rückgabewert 0, 1 oder 2"_s)},
        {u"  "_s + ctx.tr(u"--keep-last N"_s), ctx.tr(u"Mit --prune: die N neuesten Versionen jeder Datei behalten"_s)},
        {u"  "_s + ctx.tr(u"--older-than TAGE"_s),
         ctx.tr(u"Mit --prune: Versionen entfernen, die älter als TAGE sind"_s)},
        {u"  --dry-run"_s, ctx.tr(u"Mit --prune: nur anzeigen, was entfernt würde"_s)},
        {u"--console"_s, ctx.tr(u"Ohne Fenster arbeiten; Meldungen auf die Standardfehlerausgabe"_s)},
        {u"--help, --version"_s, ctx.tr(u"Diese Hilfe, die Version"_s)},
    };
    for (const auto& [option, text] : lines)
        print(stdout, u"  "_s + option.leftJustified(26) + text);
}

// The interactive program (main or easy-mode window, "/add" without "/close") has its windows from the start,
// so that the questions of the start itself are boxes too.
bool opensWindows(const CommandLine& commandLine)
{
    return !commandLine.uninstall && !commandLine.svcinit && !commandLine.silent && !commandLine.start &&
           !(commandLine.add && commandLine.close);
}

// Runs the start and the windows; a change of language closes the windows and starts again.
int runInteractive(QString commandLine, const Clock& clock)
{
    InteractiveApp app(clock, RegistryFiles::standard(), AppFolders::programFolder(), makeSmtpLogMailer);
    return runEntryPoint(app.context(), [&] {
        for (;;) {
            const StartOutcome outcome = StartUp(app.context()).run(commandLine);
            if (outcome.role != StartRole::Interactive && outcome.role != StartRole::AddItem)
                return outcome.exitCode;
            const int exitCode = app.run(outcome);
            if (!app.restartRequested())
                return exitCode;
            commandLine = app.restartCommandLine();
        }
    });
}
// The background instance has a context of its own (with a display: boxes, tray icon, progress window,
// message window; without: the console), and the start runs on it.
int runBackground(const QString& commandLine, const Clock& clock, bool windows)
{
    BackgroundInstance background(clock, RegistryFiles::standard(), AppFolders::programFolder(), makeSmtpLogMailer,
                                  windows);
    return runEntryPoint(background.context(), [&] {
        const StartOutcome start = StartUp(background.context()).run(commandLine);
        return start.role == StartRole::Background ? background.run() : start.exitCode;
    });
}
// "/start" in a graphical session: the start and the run on a context of their own, with boxes, the small
// progress window and the message window.
int runOneShotWithWindows(const QString& commandLine, const Clock& clock)
{
    WindowedOneShot oneShot(clock, RegistryFiles::standard(), AppFolders::programFolder(), makeSmtpLogMailer);
    AppContext& ctx = oneShot.context();
    return runEntryPoint(ctx, [&] {
        const StartOutcome start = StartUp(ctx).run(commandLine);
        if (start.role != StartRole::OneShot)
            return start.exitCode;
        return runLockedJob(ctx, start.jobFile, [&] { return oneShot.run(start.jobFile); });
    });
}

// "/start" on the console (without a display, or with "--console"), and the other starts that need no windows.
int runWithoutWindows(AppContext& ctx, const QString& commandLine)
{
    const StartOutcome outcome = StartUp(ctx).run(commandLine);
    switch (outcome.role) {
    case StartRole::Ended:
        return outcome.exitCode;
    case StartRole::AddItem: // with "/close"; the starts with windows went to runInteractive
        return addItemAndClose(ctx, outcome.commandLine);
    case StartRole::OneShot:
        return runLockedJob(ctx, outcome.jobFile, [&] {
            QPrinterLogPrinter printer;
            const std::unique_ptr<LogMailer> mailer = makeSmtpLogMailer(ctx);
            BackupRun run(ctx, printer, *mailer);
            const TerminationSignals termination([&run](int) { run.cancelWithoutQuestion(); });
            run.makeBackupNow(outcome.jobFile);
            return run.exitCode();
        });
    case StartRole::Background:
    case StartRole::Interactive:
        break; // those starts went to runBackground and runInteractive
    }
    print(stderr, ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s));
    return 1;
}

// Arguments that only print or work on the console never need the display, even where one is named that
// cannot be reached.
bool needsNoDisplay(const QStringList& args)
{
    const QString first = args.value(0);
    return args.contains(u"--console"_s) || first == u"-h"_s || first.startsWith(u"--"_s) ||
           !unknownProgramOption(args).isEmpty();
}
} // namespace

int main(int argc, char** argv)
{
    // Without a display the program works on the console; Qt still needs a platform for printing.
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool platformChosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    bool windowsPossible = hasDisplay || platformChosen;
    if (needsNoDisplay(rawArgs) || (!hasDisplay && !platformChosen))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (!platformChosen) // a display that cannot be opened (a stale DISPLAY after ssh -X) leaves the console
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen" : "xcb;offscreen");
    QApplication app(argc, argv);
    guardAccessKeys(app);
    if (hasDisplay && !platformChosen) {
        if (QGuiApplication::platformName() == u"offscreen"_s)
            hasDisplay = windowsPossible = false;
        qunsetenv("QT_QPA_PLATFORM"); // the programs this one starts choose for themselves
    }
    QCoreApplication::setApplicationName(u"qvsafe"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));

    QStringList args = QCoreApplication::arguments().mid(1);
    const bool console = args.removeAll(u"--console"_s) > 0;

    ConsoleUi ui;
    SystemClock clock;
    AppContext ctx(ui, clock, RegistryFiles::standard(), AppFolders::programFolder());

    if (const QString unknown = unknownProgramOption(args); !unknown.isEmpty()) {
        loadLanguageSetting(ctx.registry, ctx.translator, QLocale::system());
        print(stderr,
              ctx.tr(
                  u"Unbekannter Schalter %1. Aufruf: qvsafe [AUFTRAG] [Schalter]; alle Schalter zeigt qvsafe --help."_s,
                  {unknown}));
        return 2;
    }

    const QString first = args.value(0);
    if (first == u"--version"_s) {
        print(stdout, u"qvsafe (Quarvel Backup) "_s + QCoreApplication::applicationVersion());
        return 0;
    }
    if (first == u"--help"_s || first == u"-h"_s) {
        loadLanguageSetting(ctx.registry, ctx.translator, QLocale::system());
        printHelp(ctx);
        return 0;
    }
    if (first == u"--demo"_s)
        return runDemo(args.value(1), AppFolders::programFolder());
    if (first == u"--prune"_s) {
        loadLanguageSetting(ctx.registry, ctx.translator, QLocale::system());
        return runEntryPoint(ctx, [&] { return runPruneCommand(ctx, args.mid(1)); });
    }
    if (first == u"--restore"_s) {
        TerminalRestoreUi restoreUi;
        AppContext restoreCtx(restoreUi, clock, RegistryFiles::standard(), AppFolders::programFolder());
        loadLanguageSetting(restoreCtx.registry, restoreCtx.translator, QLocale::system());
        return runEntryPoint(restoreCtx, [&] { return runCommandLineRestore(restoreCtx, args.mid(1)); });
    }

    if (first == u"--settings"_s) {
        loadLanguageSetting(ctx.registry, ctx.translator, QLocale::system());
        return runEntryPoint(ctx, [&] { return runSettingsCommand(ctx, args.mid(1)); });
    }

    const QString commandLine = joinArguments(args);
    if (opensWindows(parseCommandLine(commandLine))) {
        if (console || !windowsPossible) {
            loadLanguageSetting(ctx.registry, ctx.translator, QLocale::system());
            print(stderr, ctx.tr(u"Die Fenster von %Productname% brauchen eine grafische Sitzung."_s));
            return 1;
        }
        return runInteractive(commandLine, clock);
    }

    const CommandLine parsed = parseCommandLine(commandLine);
    // The background instance has windows only in a real graphical session: a box that nobody can see would
    // hold up its schedule for good.
    if (parsed.silent && !parsed.uninstall && !parsed.svcinit)
        return runBackground(commandLine, clock, !console && hasDisplay);
    // A run for a script or a server stays on the console (it must never wait for a window): only a real
    // graphical session gets the run's windows, whatever platform Qt was told to use.
    if (parsed.start && !parsed.uninstall && !parsed.svcinit && !console && hasDisplay)
        return runOneShotWithWindows(commandLine, clock);

    return runEntryPoint(ctx, [&] { return runWithoutWindows(ctx, commandLine); });
}
