/*
 * Tests the message window that gathers run messages into a grid and offers buttons for the
 * selected row. Each test builds a WindowFixture, writes the two display settings to the registry,
 * and feeds RunMessage values through addMessage. It then checks the window's visibility, the
 * grid's rows and which row buttons are offered. The helpers give every message the same fixed
 * timestamp, so the date column and the hidden key column are predictable. Dialogs opened by
 * buttons are answered through onNextModal, whose handler is set up before the click that opens
 * the dialog.
 */
#include "ModalDriver.h"
#include "TestEnv.h"

#include "engine/BackupFile.h"
#include "engine/StoredFilesList.h"
#include "notify/ui/MessageWindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Every message gets the time 15.03.2024 14:30:05, which rowsShowDateWrappedTextAndKey expects in
// column 1 and as the "key=20240315" prefix of the hidden column 3.
RunMessage message(const QString& text, int buttons, const QString& icon)
{
    RunMessage m;
    m.time = QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5));
    m.text = text;
    m.iconWord = icon;
    m.buttons = buttons;
    return m;
}

RunMessage information(const QString& text)
{
    return message(text, vb::Information, u"information"_s);
}

RunMessage endOfRun()
{
    // ORs EndOfRunMessage into the buttons; the tests send it as the last message of a run and
    // then check visibility and row count again.
    return message(u"Das Backup a wurde durchgeführt."_s, vb::Information | vb::EndOfRunMessage, u"information"_s);
}

RunMessage failure(const QString& source, const QString& dest)
{
    BackupFile file;
    file.setSourcePath(source);
    file.destPath = dest;
    // The failure row has no buttons value and the "attention" icon; the BackupFile text stored in
    // backupFileObject is what the retry and cancel-notification tests act on.
    RunMessage m = message(u"Konnte nicht kopiert werden:\r\n"_s + source, 0, u"attention"_s);
    m.backupFileObject = file.toText();
    return m;
}

// Clicks a button of the next modal dialog once it is open.
void clickInNextDialog(const QString& buttonName)
{
    // The handler has to be registered before the action that opens the dialog, because a modal
    // dialog's action does not return until the dialog closes.
    onNextModal({}, [buttonName](QDialog* dialog) {
        auto* button = dialog->findChild<QPushButton*>(buttonName);
        QVERIFY(button);
        button->click();
    });
}

// Members initialise in declaration order: env must exist before window takes its context, and
// grid is looked up only once window is built.
struct WindowFixture {
    TestEnv env;
    MessageWindow window{*env.ctx};
    QTableWidget* grid = window.findChild<QTableWidget*>(u"Grid"_s);

    WindowFixture()
    {
        // Both settings off: every message shows the window.
        setSettings(false, false);
        // The run counts as running by default, so buttons that need a finished run stay disabled
        // until a test clears backupRunning.
        env.ctx->run.backupRunning = true;
    }
    void setSettings(bool onlyWorse, bool noInterruption)
    {
        Registry& registry = env.ctx->registry;
        registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"ShowMsgWindowOnlyAtWorseMessages"_s,
                               onlyWorse ? 1 : 0);
        registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"Ohne Unterbruch"_s, noInterruption ? 1 : 0);
    }
    QPushButton* button(const QString& name) const { return window.findChild<QPushButton*>(name); }
    // isVisibleTo(&window) asks whether the button would show inside the window, so it answers
    // correctly even while the window itself is hidden.
    bool offered(const QString& name) const { return button(name)->isVisibleTo(&window); }
    QStringList texts() const
    {
        QStringList result;
        for (int i = 0; i < grid->rowCount(); ++i)
            result << grid->item(i, 2)->text();
        return result;
    }
};
} // namespace

class TestMessageWindow : public QObject {
    Q_OBJECT

private slots:
    void showsAndClosesAsTheSettingsSay_data();
    void showsAndClosesAsTheSettingsSay();
    void rowsShowDateWrappedTextAndKey();
    void rowButtonsFitTheSelectedRow();
    void retryRemovesTheRowsOfTheFile();
    void rowButtonsTakeClicksOnTheScreen();
    void cancelNotificationRemovesTheRow();
    void storedFiles();
    void stopAsksAndCancelsTheRun();
    void closeDropsTheRowsUnlessDoNotUnload();
};

void TestMessageWindow::showsAndClosesAsTheSettingsSay_data()
{
    QTest::addColumn<bool>("onlyWorse");
    QTest::addColumn<bool>("noInterruption");
    QTest::addColumn<bool>("withWarning");
    QTest::addColumn<bool>("visibleDuringRun");
    QTest::addColumn<bool>("visibleAtEnd");
    // With "no interruption" the window stays hidden during the run even after a warning and
    // appears at the end; with "only worse" and no warning it never appears.
    QTest::addRow("both off") << false << false << false << true << true;
    QTest::addRow("no interruption") << false << true << true << false << true;
    QTest::addRow("only worse, no warning") << true << false << false << false << false;
    QTest::addRow("only worse, warning") << true << false << true << true << true;
    QTest::addRow("only worse, no interruption, warning") << true << true << true << false << true;
}

void TestMessageWindow::showsAndClosesAsTheSettingsSay()
{
    QFETCH(bool, onlyWorse);
    QFETCH(bool, noInterruption);
    QFETCH(bool, withWarning);
    QFETCH(bool, visibleDuringRun);
    QFETCH(bool, visibleAtEnd);
    WindowFixture f;
    f.setSettings(onlyWorse, noInterruption);
    f.window.runStarted();
    f.window.addMessage(information(u"Quelle: /a"_s));
    if (withWarning)
        f.window.addMessage(message(u"Datenträger /media/x ist nicht verfügbar."_s, vb::Critical, u"stop"_s));
    QCOMPARE(f.window.isVisible(), visibleDuringRun);
    f.window.addMessage(endOfRun());
    QCOMPARE(f.window.isVisible(), visibleAtEnd);
    QCOMPARE(f.window.warningCount(), withWarning ? 1 : 0);
    // Closed at the end of a run without warnings: its rows are gone too.
    QCOMPARE(f.grid->rowCount(), visibleAtEnd ? (withWarning ? 3 : 2) : 0);
}

void TestMessageWindow::rowsShowDateWrappedTextAndKey()
{
    WindowFixture f;
    // Two hundred "Wort " pieces, trimmed, give a single line of 999 characters with no line
    // breaks.
    const QString longText = QString(u"Wort "_s).repeated(200).trimmed();
    // The trailing CRLF is dropped and the inner CRLF becomes a single \n, as checked for row 0.
    f.window.addMessage(information(u"Erste Zeile\r\nZweite Zeile\r\n"_s));
    f.window.addMessage(information(longText));
    QCOMPARE(f.grid->rowCount(), 2);
    QCOMPARE(f.grid->item(0, 1)->text(), u"15.03.2024 14:30:05"_s);
    QCOMPARE(f.grid->item(0, 2)->text(), u"Erste Zeile\nZweite Zeile"_s);
    // Wrapping only inserts line breaks: there are more than three, and removing them gives back
    // the original text.
    QVERIFY(f.grid->item(1, 2)->text().count(u'\n') > 3);
    QCOMPARE(f.grid->item(1, 2)->text().remove(u'\n'), longText);
    QVERIFY(f.grid->item(0, 3)->text().startsWith(u"key=20240315"_s));
    QVERIFY(f.grid->isColumnHidden(3));
    // The new row is selected and grows to its text; the row left goes back to the default height.
    QCOMPARE(f.grid->currentRow(), 1);
    QVERIFY(f.grid->rowHeight(1) > f.grid->rowHeight(0));
    f.grid->setCurrentCell(0, 2);
    QVERIFY(f.grid->rowHeight(1) <= f.grid->rowHeight(0));
}

void TestMessageWindow::rowButtonsFitTheSelectedRow()
{
    WindowFixture f;
    f.window.addMessage(failure(u"/src/a.txt"_s, u"/dst/a.txt"_s));
    QVERIFY(f.offered(u"cmdWiederholen"_s));
    QVERIFY(f.button(u"cmdWiederholen"_s)->isEnabled());
    QVERIFY(f.offered(u"cmdBenachrichtigungAufheben"_s));
    QVERIFY(f.offered(u"cmdStop"_s));

    // In C++ source this destination reads \\.\Tape0/t.txt; for it, retry is still offered but
    // disabled.
    f.window.addMessage(failure(u"/src/t.txt"_s, u"\\\\.\\Tape0/t.txt"_s));
    QVERIFY(f.offered(u"cmdWiederholen"_s));
    QVERIFY(!f.button(u"cmdWiederholen"_s)->isEnabled());

    // A job row offers "open the job" only in the background instance.
    RunMessage job = information(u"Job"_s);
    job.taskFileName = f.env.path(u"a.qvb"_s);
    f.window.addMessage(job);
    QVERIFY(!f.offered(u"cmdAuftragOeffnen"_s));
    QVERIFY(!f.offered(u"cmdWiederholen"_s));
    // Buttons are only recomputed when the selection changes, so the selection moves to row 0 and
    // back to the job row after silentSwitch changes.
    f.env.ctx->run.silentSwitch = true;
    f.grid->setCurrentCell(0, 2);
    f.grid->setCurrentCell(2, 2);
    QVERIFY(f.offered(u"cmdAuftragOeffnen"_s));

    // The log e-mail failure offers the e-mail options, once the run is over.
    RunMessage mail = message(u"Das Protokoll kann nicht gesendet werden."_s, vb::Critical, u"stop"_s);
    // kind 1 is what makes the type button show the e-mail options for this row.
    mail.kind = 1;
    f.window.addMessage(mail);
    QPushButton* type = f.button(u"cmdTypeButton"_s);
    QVERIFY(f.offered(u"cmdTypeButton"_s));
    QCOMPARE(type->text(), u"&Email-Optionen..."_s);
    QVERIFY(!type->isEnabled());
    f.env.ctx->run.backupRunning = false;
    // Moving the selection away and back recomputes the button now that backupRunning is false.
    f.grid->setCurrentCell(0, 2);
    f.grid->setCurrentCell(3, 2);
    QVERIFY(type->isEnabled());
    bool optionsShown = false;
    // The handler waits for the dialog named emailOptionsDialog and rejects it, so the click
    // returns.
    onNextModal(u"emailOptionsDialog"_s, [&](QDialog* dialog) {
        optionsShown = true;
        dialog->reject();
    });
    type->click();
    QVERIFY(optionsShown);

    // The check wizard offers no backup-only buttons and names the retry "&Neu sichern".
    f.window.setButtonsForBackup(false);
    f.grid->setCurrentCell(0, 2);
    QCOMPARE(f.button(u"cmdWiederholen"_s)->text(), u"&Neu sichern"_s);
    QVERIFY(!f.offered(u"cmdBenachrichtigungAufheben"_s));
}

void TestMessageWindow::retryRemovesTheRowsOfTheFile()
{
    WindowFixture f;
    // Real files are used so the retried copy can be checked by reading dest back.
    const QString source = f.env.writeFile(u"src/a.txt"_s, "content");
    QDir().mkpath(f.env.path(u"dst"_s));
    const QString dest = f.env.path(u"dst/a.txt"_s);
    f.window.runStarted();
    f.window.addMessage(failure(source, dest));
    // Two rows for the same file: one retry removes both, leaving only the end-of-run row.
    f.window.addMessage(failure(source, dest));
    f.window.addMessage(endOfRun());
    // Retry is tried only after the run has ended and backupRunning is cleared.
    f.window.runEnded();
    f.env.ctx->run.backupRunning = false;

    f.grid->setCurrentCell(0, 2);
    // After the retry the button returns to its "&Wiederholen" label and is no longer offered.
    QTest::mouseClick(f.button(u"cmdWiederholen"_s), Qt::LeftButton);
    QCOMPARE(TestEnv::readFile(dest), QByteArray("content"));
    QCOMPARE(f.texts(), QStringList{u"Das Backup a wurde durchgeführt."_s});
    QVERIFY(!f.offered(u"cmdWiederholen"_s));
    QCOMPARE(f.button(u"cmdWiederholen"_s)->text(), u"&Wiederholen"_s);

    // "&Alle Probleme beheben" retries every row; the last solved row leaves the information row.
    f.window.closeWindow();
    // The failure is added while runMode is QuickCheck, and the mode is reset before the click;
    // with that row, cmdAlleProblemeBeheben is offered.
    f.env.ctx->run.runMode = RunMode::QuickCheck;
    f.window.addMessage(failure(source, dest));
    f.env.ctx->run.runMode = RunMode::Backup;
    QVERIFY(f.offered(u"cmdAlleProblemeBeheben"_s));
    QTest::mouseClick(f.button(u"cmdAlleProblemeBeheben"_s), Qt::LeftButton);
    // Once every row is solved, a single placeholder information row is left.
    QCOMPARE(f.texts(), QStringList{u"In dieser Ansicht sind keine Informationen verfügbar."_s});
}

// The window fits on the screen; a click where a row button is on the screen reaches it (the window's own hit
// test, focus change and all), and the selected row is tall enough for its buttons: they cover no other row.
void TestMessageWindow::rowButtonsTakeClicksOnTheScreen()
{
    WindowFixture f;
    const QString source = f.env.writeFile(u"src/a.txt"_s, "content");
    QDir().mkpath(f.env.path(u"dst"_s));
    const QString dest = f.env.path(u"dst/a.txt"_s);
    f.window.runStarted();
    f.window.addMessage(failure(source, dest));
    f.window.addMessage(information(u"Zweite Zeile"_s));
    f.window.addMessage(endOfRun());
    f.window.runEnded();
    f.env.ctx->run.backupRunning = false;
    // Waiting for exposure makes the geometry and the window-level hit test real.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // The window fits on the screen.
    QVERIFY(f.window.screen()->availableGeometry().contains(f.window.frameGeometry()));

    f.grid->setCurrentCell(0, 2);
    QPushButton* retry = f.button(u"cmdWiederholen"_s);
    QVERIFY(f.offered(u"cmdWiederholen"_s));
    const QWidget* rowButtons = retry->parentWidget();
    // The buttons' container ends above row 1, so the selected row is tall enough that they cover
    // no other row.
    QVERIFY(rowButtons->geometry().bottom() <= f.grid->rowViewportPosition(1));
    const QPoint onScreen = retry->mapTo(&f.window, retry->rect().center());
    // The click goes to the window handle at a window position, so the window's own dispatch picks
    // the widget; QTRY_COMPARE keeps retrying until the copy shows up.
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, onScreen);
    QTRY_COMPARE(TestEnv::readFile(dest), QByteArray("content"));
    QCOMPARE(f.texts(), (QStringList{u"Zweite Zeile"_s, u"Das Backup a wurde durchgeführt."_s}));
}

void TestMessageWindow::cancelNotificationRemovesTheRow()
{
    WindowFixture f;
    f.window.addMessage(failure(u"/src/a.txt"_s, u"/dst/a.txt"_s));
    clickInNextDialog(u"cmdOK"_s); // the selected row's file is ticked
    QTest::mouseClick(f.button(u"cmdBenachrichtigungAufheben"_s), Qt::LeftButton);
    // The chosen file is appended to DontSayFailuresAbout with a leading "|".
    QCOMPARE(f.env.ctx->registry.textValue(RegRoot::CurrentUser, RegKeys::Settings, u"DontSayFailuresAbout"_s),
             u"|/src/a.txt"_s);
    QCOMPARE(f.texts(), QStringList{u"In dieser Ansicht sind keine Informationen verfügbar."_s});
    QVERIFY(!f.offered(u"cmdWiederholen"_s));
    QVERIFY(!f.offered(u"cmdBenachrichtigungAufheben"_s));
}

void TestMessageWindow::storedFiles()
{
    WindowFixture f;
    f.window.addMessage(endOfRun());
    f.env.ctx->run.backupRunning = false;
    QVERIFY(f.offered(u"cmdGesicherteDateien"_s));
    // With no stored-files list set, the button only shows the "no files backed up" message box,
    // recorded in env.ui.boxes.
    f.button(u"cmdGesicherteDateien"_s)->click();
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QCOMPARE(f.env.ui.boxes[0].text, u"Es wurden keine Dateien gesichert!"_s);

    StoredFilesList files;
    files.add(u"/home/a/Daten/brief.txt"_s);
    f.window.setStoredFiles(&files);
    // The window must be active for the F9 key click to open the stored-files dialog.
    QApplication::setActiveWindow(&f.window);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    int listed = -1;
    onNextModal({}, [&listed](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>(u"lvwFiles"_s);
        QVERIFY(list);
        listed = list->topLevelItemCount();
        // Column 1 of the list holds the file's folder, not the full path.
        QCOMPARE(list->topLevelItem(0)->text(1), u"/home/a/Daten"_s);
        dialog->findChild<QPushButton*>(u"cmdSchliessen"_s)->click();
    });
    QTest::keyClick(&f.window, Qt::Key_F9);
    QCOMPARE(listed, 1);
    // Still one box: with a list set, no "no files" box is added.
    QCOMPARE(f.env.ui.boxes.size(), 1);
}

void TestMessageWindow::stopAsksAndCancelsTheRun()
{
    WindowFixture f;
    f.window.runStarted();
    f.window.addMessage(information(u"Quelle: /a"_s));
    QVERIFY(f.offered(u"cmdStop"_s));
    // Answering cmdNo leaves the run going and Stop still offered; cmdYes below sets
    // cancelRequested and hides Stop.
    clickInNextDialog(u"cmdNo"_s);
    QTest::mouseClick(f.button(u"cmdStop"_s), Qt::LeftButton);
    QVERIFY(!f.env.ctx->run.cancelRequested);
    QVERIFY(f.offered(u"cmdStop"_s));

    clickInNextDialog(u"cmdYes"_s);
    QTest::mouseClick(f.button(u"cmdStop"_s), Qt::LeftButton);
    QVERIFY(f.env.ctx->run.cancelRequested);
    QVERIFY(!f.offered(u"cmdStop"_s));
}

void TestMessageWindow::closeDropsTheRowsUnlessDoNotUnload()
{
    WindowFixture f;
    f.window.addMessage(information(u"a"_s));
    // With setDoNotUnload(true), close only hides the window and keeps its rows.
    f.window.setDoNotUnload(true);
    QVERIFY(f.window.close());
    QVERIFY(!f.window.isVisible());
    QCOMPARE(f.grid->rowCount(), 1);

    f.window.setDoNotUnload(false);
    // Adding a message shows the window again; with setDoNotUnload(false), cmdSchliessen clears
    // both the grid and the messages model.
    f.window.addMessage(information(u"b"_s));
    QVERIFY(f.window.isVisible());
    QTest::mouseClick(f.button(u"cmdSchliessen"_s), Qt::LeftButton);
    QVERIFY(!f.window.isVisible());
    QCOMPARE(f.grid->rowCount(), 0);
    QCOMPARE(f.window.messages().rowCount(), 0);
}

QTEST_MAIN(TestMessageWindow)
#include "tst_messagewindow.moc"
