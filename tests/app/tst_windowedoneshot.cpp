#include "RunFixture.h"
#include "TestEnv.h"
#include "app/ui/RunWindows.h"
#include "app/ui/WindowedOneShot.h"
#include "notify/ui/MessageWindow.h"
#include "platform/AppFolders.h"
#include "platform/MediaPlaces.h"
#include "store/JobProperties.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace runfixture;

namespace {
std::unique_ptr<LogMailer> noMailer(AppContext&)
{
    return std::make_unique<NoMailer>();
}

bool silentWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->objectName() == u"silentRunWindow"_s && window->isVisible();
    });
}

// Looks at the windows while the run yields: the small progress window, and the message window, which it
// closes as the user would.
struct WindowWatch {
    explicit WindowWatch(WindowedOneShot& oneShot)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, &oneShot] {
            silentWindow = silentWindow || silentWindowShown();
            MessageWindow& messages = oneShot.runWindows().messageWindow();
            if (messages.isVisible()) {
                messagesAfterRun = messagesAfterRun || !oneShot.context().run.backupRunning;
                rows = messages.messages().rowCount();
                messages.closeWindow();
            }
        });
        timer.start();
    }
    QTimer timer;
    bool silentWindow = false;
    bool messagesAfterRun = false;
    int rows = 0;
};

// A job of one item; the before-script gives the run time to show its windows.
QString saveJob(TestEnv& env, const QString& destination)
{
    AppContext& ctx = *env.ctx;
    env.writeFile(u"Quelle/a.txt"_s, "a");
    loadBackupSet(ctx, QString(), true, true, QString());
    JobItem item;
    item.backupFrom = env.path(u"Quelle/"_s);
    item.backupTo = destination;
    item.includeSubFolders = true;
    item.checked = true;
    item.preservePath = false;
    JobItems::addItem(*ctx.job.table, item);
    setTaskProperty(*ctx.job.table, u"IKR"_s, u"1"_s); // stands on the properties row
    ctx.job.table->setField(JobColumn::BackupFrom, u"sleep 0.3"_s);
    const QString job = env.path(u"Einmal.qvb"_s);
    return saveBackupSet(ctx, job) ? job : QString();
}
} // namespace

// "/start" in a graphical session.
class TestWindowedOneShot : public QObject {
    Q_OBJECT

private slots:
    void cleanRunShowsItsProgressAndEndsOnItsOwn();
    void runWithProblemsEndsWhenTheMessageWindowIsClosed();
};

void TestWindowedOneShot::cleanRunShowsItsProgressAndEndsOnItsOwn()
{
    TestEnv env;
    const QString job = saveJob(env, env.path(u"Ziel/"_s));
    QVERIFY(!job.isEmpty());
    WindowedOneShot oneShot(env.clock, RegistryFiles::standard(), AppFolders::programFolder(), noMailer);
    oneShot.context().run.silentMode = true; // as the start sets it for "/start"
    WindowWatch watch(oneShot);

    QCOMPARE(oneShot.run(job), 0);
    QCOMPARE(TestEnv::readFile(env.path(u"Ziel/a.txt"_s)), "a"_ba);
    QVERIFY(watch.silentWindow);
    QVERIFY(!silentWindowShown());
    QCOMPARE(watch.rows, 0); // the end of a clean run opens no window that waits for a click
    QVERIFY(!oneShot.runWindows().messageWindow().isVisible());
}

void TestWindowedOneShot::runWithProblemsEndsWhenTheMessageWindowIsClosed()
{
    TestEnv env;
    // A disk that is not mounted: its folder below the test's own media place is missing.
    const QString job = saveJob(env, env.path(u"media/fehlt/Ziel/"_s));
    QVERIFY(!job.isEmpty());
    WindowedOneShot oneShot(env.clock, RegistryFiles::standard(), AppFolders::programFolder(), noMailer);
    oneShot.context().media = MediaPlaces({{env.path(u"media"_s), 1}}, {});
    oneShot.context().run.silentMode = true;
    WindowWatch watch(oneShot);

    QCOMPARE(oneShot.run(job), 1);
    QVERIFY(watch.silentWindow);
    QVERIFY(watch.messagesAfterRun); // the process waited for the message window to be closed
    QCOMPARE(watch.rows, 2);         // the unavailable medium and the end of the run
}

QTEST_MAIN(TestWindowedOneShot)
#include "tst_windowedoneshot.moc"
