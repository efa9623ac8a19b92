#include "ForwardingUi.h"
#include "NoSession.h"
#include "RunFixture.h"
#include "TestEnv.h"
#include "app/ui/SilentRunWindow.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "notify/ui/TrayIcon.h"
#include "platform/AppFolders.h"
#include "store/JobItems.h"
#include "windows/ui/MainWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Hands the run's progress to the real views as the widgets' port does, and lets a second pass on the
// program's clock with every file the run copies: each file is due for an update, and after three files the
// run knows its speed and time left.
class ViewsUi final : public ForwardingUi {
public:
    ViewsUi(ScriptedUi& inner, FakeClock& clock) : ForwardingUi(inner), m_clock(clock) {}

    QList<RunProgressView*> views;
    QString currentSource;
    std::function<void()> afterUpdate; // looks at the views after each change

    void setFileText(const QString& text) override
    {
        m_clock.advanceSecs(1);
        each([&](RunProgressView* view) { view->setFileText(text); });
    }
    void setStatusText(const QString& text) override
    {
        each([&](RunProgressView* view) { view->setStatusText(text); });
    }
    void setItemPaths(const QString& source, const QString& destination) override
    {
        currentSource = source;
        each([&](RunProgressView* view) { view->setItemPaths(source, destination); });
    }
    void setProgress(ProgressBar bar, int percent) override
    {
        each([&](RunProgressView* view) { view->setProgress(bar, percent); });
    }
    void setTimeLeftText(const QString& text) override
    {
        each([&](RunProgressView* view) { view->setTimeLeftText(text); });
    }
    void setTrayTip(const QString& text) override
    {
        each([&](RunProgressView* view) { view->setTrayTip(text); });
    }

private:
    void each(const std::function<void(RunProgressView*)>& call)
    {
        for (RunProgressView* view : views)
            call(view);
        if (afterUpdate)
            afterUpdate();
    }
    FakeClock& m_clock;
};

// A job of two items, one with its sub-folders and one without (its sub-folder is left out), each three files
// of 1.5 MiB, run through the engine with the main window, the small window and the tray as the views.
struct Fixture {
    TestEnv env;
    ViewsUi ui{env.ui, env.clock};
    AppContext ctx{ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder()};
    runfixture::NoPrinter printer;
    runfixture::NoMailer mailer;
    NoSession session;
    BackupRun run{ctx, printer, mailer};
    std::unique_ptr<MainWindow> window;
    SilentRunWindow small{ctx, [] {}};
    TrayIcon tray{ctx};
    QString photos = env.path(u"Fotos/"_s);
    QString letters = env.path(u"Briefe/"_s);
    QString destination = env.path(u"Ziel/"_s);

    Fixture()
    {
        const QByteArray content(3 * 512 * 1024, 'x');
        for (const QString& file : {u"Fotos/a.jpg"_s, u"Fotos/2024/b.jpg"_s, u"Fotos/2024/c.jpg"_s, u"Briefe/d.txt"_s,
                                    u"Briefe/e.txt"_s, u"Briefe/f.txt"_s, u"Briefe/Alt/g.txt"_s})
            env.writeFile(file, content);
        QDir().mkpath(destination);
        loadBackupSet(ctx, {}, true, false, {});
        JobItems::addItem(*ctx.job.table,
                          {.backupFrom = photos, .backupTo = destination, .includeSubFolders = true, .checked = true});
        JobItems::addItem(*ctx.job.table, {.backupFrom = letters, .backupTo = destination, .checked = true});
        window = std::make_unique<MainWindow>(ctx, run, session);
        ui.views = {window->progressView(), &small, &tray};
    }

    template <typename T> T* in(QWidget* parent, const QString& name) const
    {
        T* found = parent->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
};

void verifyRisesToTheEnd(const QList<int>& values)
{
    QVERIFY(!values.isEmpty());
    for (qsizetype i = 1; i < values.size(); ++i)
        QVERIFY2(values[i] >= values[i - 1], qPrintable(u"backwards at %1"_s.arg(i)));
    QCOMPARE(values.last(), 100);
    QVERIFY2(values.size() >= 4, "the bar moved in steps over the run"); // not only at the items' ends
}
} // namespace

class TestRunProgressViews : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowShowsTheWholeRun();
    void theSmallWindowAndTheTrayShowTheWholeRun();
};

void TestRunProgressViews::theMainWindowShowsTheWholeRun()
{
    Fixture f;
    f.window->show();
    auto* total = f.in<QProgressBar>(f.window.get(), u"ProgressBarTotal"_s);
    auto* item = f.in<QProgressBar>(f.window.get(), u"ProgressBarItem"_s);
    auto* timeLeft = f.in<QLabel>(f.window.get(), u"lblTimeLeft"_s);
    QList<int> totals;
    QList<int> lettersItem; // the item bar while the item without sub-folders runs
    QStringList timeTexts;
    f.ui.afterUpdate = [&] {
        if (totals.isEmpty() || totals.last() != total->value())
            totals << total->value();
        if (f.ui.currentSource == f.letters)
            lettersItem << item->value();
        if (!timeLeft->text().isEmpty())
            timeTexts << timeLeft->text();
    };

    QTest::mouseClick(f.in<QPushButton>(f.window.get(), u"cmdStartBackup"_s), Qt::LeftButton);

    QCOMPARE(f.ctx.run.backedUpFiles, 6);
    verifyRisesToTheEnd(totals);
    QVERIFY2(std::ranges::any_of(lettersItem, [](int value) { return value > 0 && value < 100; }),
             qPrintable(QString::number(lettersItem.size())));
    // After three seconds: the time left of the three files to go at one a second, the speed with a decimal comma.
    QVERIFY2(timeTexts.contains(u"Noch etwa 5 Sekunden – 1,5 MB/s"_s), qPrintable(timeTexts.join(u'\n')));
    QVERIFY(timeLeft->text().isEmpty()); // gone with the run
}

void TestRunProgressViews::theSmallWindowAndTheTrayShowTheWholeRun()
{
    Fixture f;
    f.ctx.run.silentMode = true;
    f.small.show();
    auto* bar = f.in<QProgressBar>(&f.small, u"ProgressBar"_s);
    auto* timeLeft = f.in<QLabel>(&f.small, u"lblTimeLeft"_s);
    QList<int> values;
    QStringList timeTexts;
    QStringList tips;
    f.ui.afterUpdate = [&] {
        if (values.isEmpty() || values.last() != bar->value())
            values << bar->value();
        if (!timeLeft->text().isEmpty())
            timeTexts << timeLeft->text();
        if (tips.isEmpty() || tips.last() != f.tray.toolTip())
            tips << f.tray.toolTip();
    };

    f.run.makeBackupNow(QString());

    QCOMPARE(f.ctx.run.backedUpFiles, 6);
    verifyRisesToTheEnd(values);
    QVERIFY2(timeTexts.contains(u"Noch etwa 5 Sekunden – 1,5 MB/s"_s), qPrintable(timeTexts.join(u'\n')));
    // The tray tip starts with the run's percentage, the source follows (cut to the tip's length).
    const QRegularExpression withPercent(u"^Wird gesichert: (\\d+) % – /"_s);
    const QStringList progressTips = tips.filter(withPercent);
    QVERIFY2(progressTips.size() >= 3, qPrintable(tips.join(u'\n')));
    QVERIFY2(progressTips.last().startsWith(u"Wird gesichert: 100 % – "_s), qPrintable(progressTips.last()));
}

QTEST_MAIN(TestRunProgressViews)
#include "tst_runprogressviews.moc"
