/*
 * Tests the silent run's widgets: showPopupMenu driven by keyboard, SilentRunWindow's click menu
 * with its pauses and cancel question, the pause panel, hiding on close, the visibility check, and
 * the tray icon's tip, menu and animation. A menu runs its own event loop and blocks the test
 * until it closes. So PopupAnswer polls every 10 ms for the open popup, records its entries, and
 * then picks one by keyboard or dismisses it. ViewUi forwards progress calls to the window, so the
 * pause can restore the status text the window showed before.
 */
#include "ForwardingUi.h"
#include "TestEnv.h"
#include "app/ui/SilentRunWindow.h"
#include "engine/RunPause.h"
#include "notify/ui/PopupMenus.h"
#include "notify/ui/TrayIcon.h"
#include "platform/AppFolders.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Acts on the next pop-up menu as soon as it is open: chooses entry number `entry` (1-based) by keyboard, or
// closes the menu without a choice (0). Records what the menu showed.
class PopupAnswer {
public:
    // The timer starts here, so the PopupAnswer has to exist before the call that opens the menu.
    explicit PopupAnswer(int entry) : m_entry(entry)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { act(); });
        m_timer.start();
    }

    int shown = 0;
    QStringList texts;       // the entries' texts, "-" for a separator
    QStringList boldChecked; // per entry: "b" bold, "c" checked, "d" disabled

private:
    void act()
    {
        // The popup only becomes active inside the menu's own loop, so each tick checks for it and
        // does nothing until then.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopping the timer means each PopupAnswer handles one menu only; later menus are neither
        // recorded nor answered.
        m_timer.stop();
        ++shown;
        for (const QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? u"-"_s : action->text());
            QString flags;
            if (action->font().bold())
                flags += u'b';
            if (action->isChecked())
                flags += u'c';
            if (!action->isEnabled())
                flags += u'd';
            boldChecked << flags;
        }
        if (m_entry > 0) {
            // Separators count as entries here, just as menu->actions() lists them.
            menu->setActiveAction(menu->actions().at(m_entry - 1));
            QTest::keyClick(menu, Qt::Key_Return);
        }
        // A disabled entry cannot be chosen: the menu is still open then.
        if (QApplication::activePopupWidget() == menu)
            QTest::keyClick(menu, Qt::Key_Escape);
    }

    // 1-based entry to choose; 0 closes the menu without a choice.
    int m_entry;
    QTimer m_timer;
};

// A UiPort that hands the run's progress to one view, as the widgets' port does.
class ViewUi final : public ForwardingUi {
public:
    using ForwardingUi::ForwardingUi;
    // Set only after the window is built, because the window is built on the context that holds
    // this port.
    RunProgressView* view = nullptr;

    void setStatusText(const QString& text) override { view->setStatusText(text); }
    void setFileText(const QString& text) override { view->setFileText(text); }
    void setProgress(ProgressBar bar, int percent) override { view->setProgress(bar, percent); }
    void setTrayTip(const QString& text) override { view->setTrayTip(text); }
};

void clickWindow(QWidget& window)
{
    // Clicks at (5, 5), just inside the window's top-left corner, on the window itself.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
}
} // namespace

class TestSilentWindow : public QObject {
    Q_OBJECT

private slots:
    void popupMenuReturnsKeyOrCaption_data();
    void popupMenuReturnsKeyOrCaption();
    void popupMenuShowsMarkers();
    void defaultEntryWithoutShowing();
    void closedClickMenuIgnoresTheNextClick();
    void clickMenuPauses_data();
    void clickMenuPauses();
    void cancelAsksFirst_data();
    void cancelAsksFirst();
    void resumeEndsThePause();
    void userCloseOnlyHides();
    void visibilityTest();
    void trayTipAndMenu();
    void trayAnimates();
};

void TestSilentWindow::popupMenuReturnsKeyOrCaption_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("choice");

    QTest::addRow("key") << 1 << u"copy"_s << 1;
    QTest::addRow("caption without hint and access key") << 2 << u"Ausschneiden"_s << 2;
    // Entry 4 is disabled, so Return does nothing and Escape closes the menu. Like a dismissal, it
    // returns an empty string and choice 0.
    QTest::addRow("disabled entry") << 4 << QString() << 0;
    QTest::addRow("dismissed") << 0 << QString() << 0;
}

void TestSilentWindow::popupMenuReturnsKeyOrCaption()
{
    QFETCH(int, entry);
    QFETCH(QString, result);
    QFETCH(int, choice);

    QWidget owner;
    owner.show();
    PopupAnswer answer(entry);
    int chosen = -1;
    QCOMPARE(showPopupMenu(u"<copy>&Kopieren¦Strg+C,Aus&schneiden¦Strg+X,-,#Löschen"_s, chosen,
                           {.alignment = PopupAlign::Centre, .position = QPoint(10, 10), .owner = &owner}),
             result);
    // chosen receives the 1-based number of the entry picked.
    QCOMPARE(chosen, choice);
    QCOMPARE(answer.shown, 1);
}

void TestSilentWindow::popupMenuShowsMarkers()
{
    PopupAnswer answer(0);
    int chosen = -1;
    showPopupMenu(u"<a>*^#Eins,Zwei¦F2,^-,^Drei"_s, chosen);
    QCOMPARE(answer.texts, (QStringList{u"Eins"_s, u"Zwei\tF2"_s, u"-"_s, u"Drei"_s}));
    // Only the default entry is bold. The ^ on the separator shows no check, and # shows as
    // disabled.
    QCOMPARE(answer.boldChecked, (QStringList{u"bcd"_s, QString(), QString(), u"c"_s}));
}

void TestSilentWindow::defaultEntryWithoutShowing()
{
    PopupAnswer answer(1);
    int chosen = -1;
    // With returnDefaultEntry the menu is never shown. The default's key and number come back, or
    // an empty string and 0 when there is no default.
    QCOMPARE(showPopupMenu(u"<a>Eins,<b>*Zwei"_s, chosen, {.returnDefaultEntry = true}), u"b"_s);
    QCOMPARE(chosen, 2);
    QCOMPARE(showPopupMenu(u"Eins,Zwei"_s, chosen, {.returnDefaultEntry = true}), QString());
    QCOMPARE(chosen, 0);
    QCOMPARE(answer.shown, 0);
}

void TestSilentWindow::closedClickMenuIgnoresTheNextClick()
{
    TestEnv env;
    SilentRunWindow window(*env.ctx, [] {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    {
        PopupAnswer closed(0);
        // The first click opens the menu, which is closed without a choice.
        clickWindow(window);
        QCOMPARE(closed.shown, 1);
        // Without a run, only the pauses are offered.
        QCOMPARE(closed.texts, (QStringList{u"Backup anhalten für 2 Minuten"_s, u"Backup anhalten für 5 Minuten"_s}));
    }
    {
        PopupAnswer ignored(0);
        // The click right after a closed menu is ignored, so the menu does not open again at once.
        clickWindow(window);
        QCOMPARE(ignored.shown, 0);
    }
    {
        PopupAnswer again(0);
        // The label and the bar answer clicks like the window.
        QTest::mouseClick(window.findChild<QLabel*>(u"lblSilentBackup"_s), Qt::RightButton);
        QCOMPARE(again.shown, 1);
    }
    // Closing these menus without a choice must not pause anything.
    QVERIFY(!env.ctx->run.paused);
}

void TestSilentWindow::clickMenuPauses_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("seconds");
    QTest::addRow("2 minutes") << 1 << 120;
    QTest::addRow("5 minutes") << 2 << 300;
}

void TestSilentWindow::clickMenuPauses()
{
    QFETCH(int, entry);
    QFETCH(int, seconds);

    TestEnv env;
    env.ctx->run.backupRunning = true;
    SilentRunWindow window(*env.ctx, [] {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PopupAnswer answer(entry);
    QTest::mouseClick(window.findChild<QWidget*>(u"ProgressBar"_s), Qt::LeftButton);
    // With a run going the menu has four entries: the two pauses and, as cancelAsksFirst shows,
    // "Backup abbrechen" as the fourth.
    QCOMPARE(answer.texts.size(), 4);
    QVERIFY(env.ctx->run.paused);
    // The pause ends the chosen number of seconds after the clock's current time, for example now
    // plus 120 s for the first entry.
    QCOMPARE(env.ctx->run.pausedUntil, env.clock.now().addSecs(seconds));
}

void TestSilentWindow::cancelAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cancelled");
    QTest::addRow("No leaves the run going") << int(vb::No) << false;
    QTest::addRow("Yes cancels") << int(vb::Yes) << true;
}

void TestSilentWindow::cancelAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, cancelled);

    TestEnv env;
    env.ctx->run.backupRunning = true;
    bool cancelCalled = false;
    SilentRunWindow window(*env.ctx, [&] { cancelCalled = true; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The queued answer replies to the confirmation box that choosing cancel brings up.
    env.ui.queueAnswer(answer);
    PopupAnswer menu(4);
    clickWindow(window);
    QCOMPARE(menu.texts.value(3), u"Backup abbrechen"_s);
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].text, u"Sind Sie sicher, dass Sie den Backup-Vorgang abbrechen möchten?"_s);
    QCOMPARE(env.ui.boxes[0].buttons, vb::YesNo | vb::Critical);
    // The cancel callback runs only when the answer is Yes.
    QCOMPARE(cancelCalled, cancelled);
    QVERIFY(!env.ctx->run.paused);
}

void TestSilentWindow::resumeEndsThePause()
{
    TestEnv env;
    ViewUi ui(env.ui);
    // A context of its own, so its port is the ViewUi and the progress calls reach this window.
    AppContext ctx(ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    SilentRunWindow window(ctx, [] {});
    ui.view = &window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setStatusText(u"1 von 2 in Arbeit..."_s);

    const QDateTime start = env.clock.now();
    ctx.run.backupRunning = true;
    ctx.run.paused = true;
    ctx.run.pausedUntil = start.addSecs(120);
    auto* panel = window.findChild<QWidget*>(u"picBackupPausiert"_s);
    QString shownWhilePaused;
    QTimer resume; // presses "Fortfahren" once the pause panel shows
    resume.setInterval(10);
    connect(&resume, &QTimer::timeout, [&] {
        if (!panel->isVisible())
            return;
        resume.stop();
        shownWhilePaused = window.findChild<QLabel*>(u"lblBackupPausiert"_s)->text();
        QTest::mouseClick(window.findChild<QPushButton*>(u"cmdFortfahren"_s), Qt::LeftButton);
    });
    resume.start();
    QTimer rescue; // ends the pause by the clock if the button did not
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, [&] { env.clock.advanceSecs(600); });
    rescue.start(10000);

    // Blocks until the pause ends, either by the button pressed from the resume timer or by the
    // clock advanced by the rescue timer.
    pauseBackup(ctx);
    // A rescue timer still pending shows that the button, not the clock, ended the pause.
    QVERIFY(rescue.isActive());
    QCOMPARE(shownWhilePaused, u"Backup pausiert für 3 Minuten."_s);
    QVERIFY(!ctx.run.paused);
    QVERIFY(!panel->isVisible());
    // After the pause, the label's tool tip is the status text set before it.
    QCOMPARE(window.findChild<QLabel*>(u"lblSilentBackup"_s)->toolTip(), u"1 von 2 in Arbeit..."_s);
}

void TestSilentWindow::userCloseOnlyHides()
{
    TestEnv env;
    SilentRunWindow window(*env.ctx, [] {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // close() returns false because the close is refused, yet the window is hidden.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
}

void TestSilentWindow::visibilityTest()
{
    TestEnv env;
    SilentRunWindow window(*env.ctx, [] {});
    // Before it is shown, the window counts as not visible.
    QCOMPARE(window.visibilityTest(), SilentRunWindow::NotVisible);

    window.placeBottomRight();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QRect area = window.screen()->availableGeometry();
    // QTRY waits until the window system has placed the window inside the available area.
    QTRY_VERIFY(area.contains(window.frameGeometry()));
    QCOMPARE(window.frameGeometry().right(), area.right());
    QCOMPARE(window.visibilityTest(), SilentRunWindow::FullyVisible);

    // Half the window now lies beyond the screen's right edge.
    window.move(area.right() - window.width() / 2, area.top());
    QTRY_COMPARE(window.visibilityTest(), SilentRunWindow::PartlyVisible);
}

void TestSilentWindow::trayTipAndMenu()
{
    TestEnv env;
    TrayIcon tray(*env.ctx);
    tray.show();
    QCOMPARE(tray.toolTip(), u"Quarvel Backup"_s);
    const QString longTip = u"Wird gesichert: /home/benutzer/Dokumente/Projekte/2024/Berichte/Quartal (12.50%)"_s;
    tray.setTrayTip(longTip);
    // A longer tip is cut to its first 63 characters.
    QCOMPARE(tray.toolTip(), longTip.left(63));

    QSignalSpy open(&tray, &TrayIcon::openRequested);
    QSignalSpy quit(&tray, &TrayIcon::quitRequested);
    const QList<QAction*> actions = tray.menu()->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), u"Quarvel Backup ö&ffnen..."_s);
    // The cancel entry emits neither signal.
    actions[3]->trigger(); // "Menü abbrechen"
    QCOMPARE(open.size() + quit.size(), 0);
    actions[0]->trigger();
    QCOMPARE(open.size(), 1);
    actions[1]->trigger();
    QCOMPARE(quit.size(), 1);
}

void TestSilentWindow::trayAnimates()
{
    TestEnv env;
    TrayIcon tray(*env.ctx);
    tray.startAnimation();
    // The animation has to reach frame 2 within 5 seconds, and stopping it resets the frame to 0.
    QTRY_COMPARE_WITH_TIMEOUT(tray.frame(), 2, 5000);
    tray.stopAnimation();
    QCOMPARE(tray.frame(), 0);
}

QTEST_MAIN(TestSilentWindow)
#include "tst_silentwindow.moc"
