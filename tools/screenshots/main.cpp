// qvscreenshots FOLDER: pictures of the program's windows on a demo job, in the language of the system locale
// and at the scale of QT_SCALE_FACTOR. Meant for a virtual display (scripts/screenshots.sh).
#include "DemoHome.h"
#include "ScreenshotTour.h"

#include "app/StartUp.h"
#include "app/ui/InteractiveApp.h"
#include "mail/SmtpLogMailer.h"
#include "platform/AppFolders.h"
#include "store/ui/AccessKeyGuard.h"
#include "util/QvError.h"
#include "windows/ui/MainWindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvscreenshots FOLDER\n");
        return 2;
    }
    std::optional<DemoHome> demo;
    try {
        demo.emplace(); // before Qt reads the environment
    } catch (const QvError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }
    QApplication app(argc, argv);
    guardAccessKeys(app); // as the program does
    QCoreApplication::setApplicationName(u"qvsafe"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    const QString folder = QString::fromLocal8Bit(argv[1]);

    // A question nobody answers on the virtual display would wait for ever.
    QTimer::singleShot(180000, [] {
        std::fprintf(stderr, "qvscreenshots: a window is waiting for an answer; giving up\n");
        std::_Exit(3);
    });

    SystemClock clock;
    InteractiveApp program(clock, RegistryFiles::standard(), AppFolders::programFolder(), makeSmtpLogMailer);
    AppContext& ctx = program.context();
    QString jobFile;
    try {
        demo->writeFiles();
        jobFile = demo->saveJob(ctx);
    } catch (const QvError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        return 1;
    }

    const StartOutcome outcome = StartUp(ctx).run(u"/edit \""_s + jobFile + u'"');
    if (outcome.role != StartRole::Interactive) {
        std::fprintf(stderr, "the program did not start its windows\n");
        return 1;
    }
    bool ok = false;
    QTimer::singleShot(0, [&] {
        ok = ScreenshotTour(ctx, *program.mainWindow(), folder).run();
        ctx.job.changed = false; // the pictures changed nothing worth a question
        program.mainWindow()->closeProgram();
    });
    program.run(outcome);
    return ok ? 0 : 1;
}
