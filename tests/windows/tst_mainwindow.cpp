/*
 * Drives the main window through its real widgets on a job that lives inside a TestEnv. The
 * Fixture builds TestEnv, do-nothing printer and mailer, NoSession, a BackupRun and the MainWindow
 * over a freshly loaded empty job. Tests find controls by object name, click them or send keys,
 * then check the job table, the list and the message boxes recorded in env.ui. Answers to boxes
 * are queued with queueAnswer before the action that asks. Item editors are handled by callbacks
 * given to setShowEditor, which receive each editor, fill it and press its buttons. The last test
 * starts the whole interactive program through StartUp and InteractiveApp.
 */
#include "ModalDriver.h"
#include "NoSession.h"
#include "RunFixture.h"
#include "TestEnv.h"
#include "app/StartUp.h"
#include "app/ui/InteractiveApp.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "engine/LogMailer.h"
#include "engine/LogPrinter.h"
#include "store/JobItems.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/ItemEditing.h"
#include "windows/ui/ItemEditorDialog.h"
#include "windows/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
using runfixture::NoMailer;
using runfixture::NoPrinter;

// Records the addresses the window opens instead of starting a file manager or browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every address passed to open, in the order it came.
    QList<QUrl> urls;
public slots:
    // The slot's name must match the "open" member name handed to QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { urls << url; }
};

// A main window on a new, empty job in a throwaway world.
struct Fixture {
    // Members are built in declaration order, so env, printer, mailer and session exist before run
    // takes them, and the window is created last in the constructor body.
    TestEnv env;
    NoPrinter printer;
    NoMailer mailer;
    NoSession session;
    BackupRun run{*env.ctx, printer, mailer};
    std::unique_ptr<MainWindow> window;

    Fixture()
    {
        // An empty job is loaded into the context first, so the window starts on an empty job.
        loadBackupSet(*env.ctx, {}, true, false, {});
        window = std::make_unique<MainWindow>(*env.ctx, run, session);
    }
    AppContext& ctx() { return *env.ctx; }
    Recordset& table() { return *env.ctx->job.table; }
    // Creates the folder inside the test environment and returns its path, for tests that need a
    // real folder.
    QString folder(const QString& relative)
    {
        QDir().mkpath(env.path(relative));
        return env.path(relative);
    }
    // Adds the item to the job table, then refreshes the list so its rows match the table. Returns
    // the new item's id.
    qint32 addItem(const QString& from, const QString& to, bool checked = true)
    {
        const qint32 id = JobItems::addItem(table(), {.backupFrom = from, .backupTo = to, .checked = checked});
        window->refreshList();
        return id;
    }
    // Stops the whole run with qFatal when no child has that name, so a renamed control fails at
    // once instead of crashing on a null pointer.
    template <typename T> T* control(const QString& name) const
    {
        T* found = window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QTreeWidget* list() const { return control<QTreeWidget>(u"lvwMain"_s); }
    QAction* action(const QString& name) const { return control<QAction>(name); }
    void click(const QString& button) const { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    // Reads one column in the list's displayed order, which follows any sorting.
    QStringList column(int index) const
    {
        QStringList texts;
        for (int row = 0; row < list()->topLevelItemCount(); ++row)
            texts << list()->topLevelItem(row)->text(index);
        return texts;
    }
    // Reads the checked flags from the job table rather than from the list's boxes, so it shows
    // what was actually written.
    QList<bool> checkedColumn() const
    {
        QList<bool> checked;
        for (const JobItem& item : JobItems::readItems(*env.ctx->job.table))
            checked << item.checked;
        return checked;
    }
};

// QVERIFY here returns only from this helper, so a missing field fails the test while the caller
// goes on. selectAll makes the typed text replace the old contents.
void typeInto(QWidget* form, const QString& name, const QString& text)
{
    auto* box = form->findChild<QLineEdit*>(name);
    QVERIFY(box);
    box->selectAll();
    QTest::keyClicks(box, text);
}

void clickIn(QWidget* form, const QString& name)
{
    auto* button = form->findChild<QPushButton*>(name);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void withoutALauncherThePlaceIsTold();
    void addEditAndRemoveItems();
    void editorNavigatesToTheNextItem();
    void checkBoxesAndKeys();
    void toggleAllAndTheEmptyJob();
    void closeAsksAboutUnsavedChanges_data();
    void closeAsksAboutUnsavedChanges();
    void languageSwitchStopsWhenTheCloseIsCancelled();
    void desktopShortcut();
    void headerClicksSortAndUnsort();
    void droppedFoldersShareTheFirstEditorsValues();
    void switchingToEasyModeAndBack();
    void runAndSpaceCalculationFromTheWindow();
    void openingFolders();
    void aboutWindow();
    void interactiveStartShowsTheWindows();
};

void TestMainWindow::addEditAndRemoveItems()
{
    Fixture f;
    const QString source = f.folder(u"Daten"_s);
    const QString destination = f.folder(u"Ziel"_s);
    const QString otherDestination = f.folder(u"Ziel2"_s);
    f.window->show();

    int shown = 0;
    // The callback runs for every editor the window opens, and shown counts them.
    f.window->itemEditing().setShowEditor([&](ItemEditorDialog& editor) {
        ++shown;
        QCOMPARE(editor.windowTitle(), u"Element hinzufügen"_s);
        editor.show();
        typeInto(&editor, u"txtFields0"_s, source);
        typeInto(&editor, u"txtFields1"_s, destination);
        clickIn(&editor, u"cmdAdd"_s);
    });
    // The editor's title shows that the add button opens it in add mode.
    f.click(u"cmdHinzu"_s);
    QCOMPARE(shown, 1);
    QList<JobItem> items = JobItems::readItems(f.table());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].backupFrom, source);
    // The destination is stored with a trailing "/".
    QCOMPARE(items[0].backupTo, destination + u'/');
    QVERIFY(items[0].checked);
    QVERIFY(f.ctx().job.changed);
    QCOMPARE(f.column(0), QStringList{source});
    // The new row becomes current, and its UserRole data holds the item's id.
    QCOMPARE(f.list()->currentItem()->data(0, Qt::UserRole).toInt(), items[0].idBackup);

    // Closing the editor adds nothing.
    f.window->itemEditing().setShowEditor([](ItemEditorDialog& editor) {
        editor.show();
        clickIn(&editor, u"cmdClose"_s);
    });
    f.click(u"cmdHinzu"_s);
    QCOMPARE(JobItems::readItems(f.table()).size(), 1);

    // Editing changes the selected item; a double click opens it too.
    f.window->itemEditing().setShowEditor([&](ItemEditorDialog& editor) {
        QCOMPARE(editor.windowTitle(), u"Element bearbeiten"_s);
        QCOMPARE(editor.source(), source);
        editor.show();
        typeInto(&editor, u"txtFields1"_s, otherDestination);
        clickIn(&editor, u"cmdAdd"_s);
    });
    f.click(u"cmdEdit"_s);
    items = JobItems::readItems(f.table());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].backupTo, otherDestination + u'/');
    QCOMPARE(f.column(1), QStringList{otherDestination + u'/'});

    // Removing asks first.
    f.ctx().job.changed = false;
    // The answer is queued before the click because the question is asked during the click.
    f.env.ui.queueAnswer(vb::No);
    f.click(u"cmdDelete"_s);
    QCOMPARE(JobItems::readItems(f.table()).size(), 1);
    QCOMPARE(f.env.ui.boxes.last().title, u"Eintrag entfernen"_s);
    QCOMPARE(f.env.ui.boxes.last().text, u"Möchten Sie den Eintrag %1 aus dem Backup entfernen?"_s.arg(source));
    QCOMPARE(f.env.ui.boxes.last().buttons, vb::YesNo | vb::Exclamation);
    QVERIFY(!f.ctx().job.changed);
    f.env.ui.queueAnswer(vb::Yes);
    f.click(u"cmdDelete"_s);
    QVERIFY(JobItems::readItems(f.table()).isEmpty());
    QCOMPARE(f.list()->topLevelItemCount(), 0);
    QVERIFY(f.ctx().job.changed);
}

// Triggering "down" in the editor saves the item and opens the next one.
void TestMainWindow::editorNavigatesToTheNextItem()
{
    Fixture f;
    const QString destination = f.folder(u"Ziel"_s);
    const QString changed = f.folder(u"Neu"_s);
    for (const QString& name : {u"A"_s, u"B"_s, u"C"_s})
        f.addItem(f.folder(name), destination);
    f.window->show();
    // Editing starts on item A.
    f.list()->setCurrentItem(f.list()->topLevelItem(0));

    QStringList opened;
    f.window->itemEditing().setShowEditor([&](ItemEditorDialog& editor) {
        opened << QDir(editor.source()).dirName();
        editor.show();
        // A's editor changes the destination and moves on. B's editor just closes, which ends the
        // chain.
        if (opened.size() == 1) {
            typeInto(&editor, u"txtFields1"_s, changed);
            editor.findChild<QAction*>(u"down"_s)->trigger(); // saves and asks for the next item
        } else {
            clickIn(&editor, u"cmdClose"_s);
        }
    });
    // A shared its destination with B and C, so saving asks about theirs. No keeps it, which is
    // why only A's destination changes.
    f.env.ui.queueAnswer(vb::No); // keep the other items' destination
    f.click(u"cmdEdit"_s);
    QCOMPARE(opened, (QStringList{u"A"_s, u"B"_s}));
    QCOMPARE(JobItems::readItems(f.table())[0].backupTo, changed + u'/');
    // The selection followed the editor to B.
    QCOMPARE(f.list()->currentItem()->text(0), f.env.path(u"B"_s));
}

// Checks that check boxes and keys write the table, mark the job changed and move the selection.
void TestMainWindow::checkBoxesAndKeys()
{
    Fixture f;
    f.addItem(u"/a"_s, u"/z"_s);
    f.addItem(u"/b"_s, u"/z"_s);
    f.addItem(u"/c"_s, u"/z"_s, false);
    f.window->show();
    QTreeWidget* list = f.list();

    // A click on a check box: selected, written, changed.
    list->setCurrentItem(list->topLevelItem(2));
    // Row 2 is current. Unticking row 0 writes the table and moves the selection to row 0.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(f.checkedColumn(), (QList<bool>{false, true, false}));
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QVERIFY(f.ctx().job.changed);

    // Space and Insert toggle the selected item and move on.
    f.ctx().job.changed = false;
    // Space re-ticks row 0 and steps to row 1. Insert then unticks row 1 and steps to row 2.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(f.checkedColumn(), (QList<bool>{true, true, false}));
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    QVERIFY(f.ctx().job.changed);
    QTest::keyClick(list, Qt::Key_Insert);
    QCOMPARE(f.checkedColumn(), (QList<bool>{true, false, false}));
    QCOMPARE(list->currentItem(), list->topLevelItem(2));
    // Ctrl+Space on row 2 changes nothing.
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(f.checkedColumn(), (QList<bool>{true, false, false}));

    // Delete acts as "En&tfernen"; with Shift it does not.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    // No box was recorded, so Shift+Delete did not start a removal.
    QVERIFY(f.env.ui.boxes.isEmpty());
    f.env.ui.queueAnswer(vb::Yes);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(f.column(0), (QStringList{u"/a"_s, u"/b"_s}));
    // After "/c" in row 2 is removed no row 2 is left, so the selection falls back to the first
    // row.
    QCOMPARE(list->currentItem(), list->topLevelItem(0)); // nothing at the same position: the first
}

void TestMainWindow::toggleAllAndTheEmptyJob()
{
    Fixture f;
    f.window->show();
    auto* editMenu = f.control<QMenu>(u"mnuBearbeiten"_s);
    // aboutToShow is emitted by hand because the menu's actions are enabled as it opens.
    emit editMenu->aboutToShow();
    for (const QString& name :
         {u"mnuEdit"_s, u"mnuDelete"_s, u"mnuQuellOrdner"_s, u"mnuSicherungsOrdner"_s, u"mnuAlleAktivieren"_s})
        QVERIFY2(!f.action(name)->isEnabled(), qPrintable(name));
    QVERIFY(f.action(u"mnuHinzu"_s)->isEnabled());
    // Delete on an empty list asks nothing.
    QTest::keyClick(f.list(), Qt::Key_Delete);
    QVERIFY(f.env.ui.boxes.isEmpty());

    f.addItem(u"/a"_s, u"/z"_s);
    f.addItem(u"/b"_s, u"/z"_s, false);
    emit editMenu->aboutToShow();
    for (const QString& name : {u"mnuEdit"_s, u"mnuDelete"_s, u"mnuAlleAktivieren"_s})
        QVERIFY2(f.action(name)->isEnabled(), qPrintable(name));

    // The new state is the opposite of the selected item's.
    f.list()->setCurrentItem(f.list()->topLevelItem(0));
    f.action(u"mnuAlleAktivieren"_s)->trigger();
    QCOMPARE(f.checkedColumn(), (QList<bool>{false, false}));
    QCOMPARE(f.list()->currentItem(), f.list()->topLevelItem(0));
    f.action(u"mnuAlleAktivieren"_s)->trigger();
    QCOMPARE(f.checkedColumn(), (QList<bool>{true, true}));
    // The list's check box follows the table.
    QCOMPARE(f.list()->topLevelItem(1)->checkState(0), Qt::Checked);
    QVERIFY(f.ctx().job.changed);
}

void TestMainWindow::closeAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("itemsInFile");
    // itemsInFile is what the saved file holds afterwards: 2 once Yes writes the second item,
    // otherwise the single item saved earlier.
    QTest::addRow("yes saves") << vb::Yes << true << 2;
    QTest::addRow("no discards") << vb::No << true << 1;
    QTest::addRow("cancel keeps the window") << vb::Cancel << false << 1;
}

void TestMainWindow::closeAsksAboutUnsavedChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, itemsInFile);
    Fixture f;
    const QString jobFile = f.env.path(u"Auftrag.qvb"_s);
    f.addItem(u"/a"_s, u"/z"_s);
    // The file is saved with one item and a second is added afterwards, so the job in memory
    // differs from the file.
    QVERIFY(saveBackupSet(f.ctx(), jobFile));
    f.addItem(u"/b"_s, u"/z"_s);
    f.ctx().job.changed = true;
    f.window->show();
    // The spy counts programEnded, which fires only when the close goes through.
    QSignalSpy ended(f.window.get(), &MainWindow::programEnded);

    f.env.ui.queueAnswer(answer);
    QCOMPARE(f.window->close(), closed);
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QCOMPARE(f.env.ui.boxes[0].text, u"Möchten Sie die Änderungen am aktuellen Auftrag speichern?"_s);
    QCOMPARE(f.env.ui.boxes[0].buttons, vb::YesNoCancel | vb::Question);
    QCOMPARE(ended.size(), closed ? 1 : 0);
    QCOMPARE(f.window->isVisible(), !closed);
    Registry& registry = f.ctx().registry;
    // A completed close records the last file and a positive window width in the registry. Cancel
    // writes neither.
    QCOMPARE(registry.textValue(registry.settingsRoot(), RegKeys::App, u"lastfile"_s), closed ? jobFile : QString());
    QCOMPARE(registry.dwordValue(registry.settingsRoot(), RegKeys::Settings, u"Width"_s, -1) > 0, closed);

    Recordset saved;
    // The file is reopened from disk to see what the answer saved.
    saved.openFile(jobFile, "qvb"_ba, BackupSet::FileVersion, f.ctx());
    QCOMPARE(JobItems::readItems(saved).size(), itemsInFile);
}

void TestMainWindow::languageSwitchStopsWhenTheCloseIsCancelled()
{
    Fixture f;
    f.addItem(u"/a"_s, u"/z"_s);
    f.ctx().job.changed = true;
    f.window->show();
    QSignalSpy restart(f.window.get(), &MainWindow::restartRequested);
    QSignalSpy ended(f.window.get(), &MainWindow::programEnded);
    auto* languages = f.control<QMenu>(u"mnuSprache"_s);
    // The menu is filled as it opens, and the English entry is found by its text.
    emit languages->aboutToShow();
    QAction* english = nullptr;
    for (QAction* entry : languages->actions())
        if (entry->text() == u"English"_s)
            english = entry;
    QVERIFY(english);

    // Cancel at the save question means no restart and the window stays open, yet the language
    // setting already reads "en.txt".
    f.env.ui.queueAnswer(vb::Cancel);
    english->trigger();
    QCOMPARE(restart.size(), 0);
    QVERIFY(f.window->isVisible());
    Registry& registry = f.ctx().registry;
    QCOMPARE(registry.textValue(registry.settingsRoot(), RegKeys::App, u"Sprache"_s), u"en.txt"_s);

    // No discards the changes, and restartRequested fires in place of programEnded.
    f.env.ui.queueAnswer(vb::No);
    english->trigger();
    QCOMPARE(restart.size(), 1);
    QCOMPARE(ended.size(), 0); // the program starts again instead of ending
    QVERIFY(!f.window->isVisible());
}

void TestMainWindow::desktopShortcut()
{
    Fixture f;
    const QString desktop = f.folder(u"home/Desktop"_s);
    QAction* shortcut = f.action(u"mnuVerknuepfung"_s);

    // A job that was never saved gets a message and no launcher on the desktop.
    shortcut->trigger(); // never saved
    QCOMPARE(f.env.ui.boxes.last().text, u"Bitte speichern Sie den Auftrag erst ab!"_s);
    QVERIFY(QDir(desktop).isEmpty());

    const QString jobFile = f.folder(u"Jobs"_s) + u"/Mein Auftrag.qvb"_s;
    QVERIFY(saveBackupSet(f.ctx(), jobFile));
    shortcut->trigger();
    QCOMPARE(f.env.ui.boxes.last().text, u"Die Verknüpfung zu diesem Backup-Auftrag wurde auf dem Desktop erstellt."_s);
    QCOMPARE(f.env.ui.boxes.last().buttons, vb::Information);
    // The launcher is named after the job file without its extension. It starts this program with
    // /start and the quoted job path.
    const QString launcher = QString::fromUtf8(TestEnv::readFile(desktop + u"/Mein Auftrag.desktop"_s));
    const QString exec = u"Exec="_s + QCoreApplication::applicationFilePath() + u" /start \""_s + jobFile + u'"';
    QVERIFY2(launcher.contains(exec + u'\n'), qPrintable(launcher));
    QVERIFY(launcher.contains(u"\nName=Mein Auftrag\n"_s));

    // A job on the desktop itself: success without a launcher.
    QVERIFY(saveBackupSet(f.ctx(), desktop + u"/Hier.qvb"_s));
    // The box count is taken first so the test can prove that the next trigger adds exactly one
    // message.
    const int boxes = int(f.env.ui.boxes.size());
    shortcut->trigger();
    QCOMPARE(f.env.ui.boxes.size(), boxes + 1);
    QCOMPARE(f.env.ui.boxes.last().text, u"Die Verknüpfung zu diesem Backup-Auftrag wurde auf dem Desktop erstellt."_s);
    // A job saved inside the desktop folder reports success but gets no launcher file.
    QVERIFY(!QFile::exists(desktop + u"/Hier.desktop"_s));
}

void TestMainWindow::headerClicksSortAndUnsort()
{
    Fixture f;
    f.addItem(u"/b"_s, u"/z1"_s);
    f.addItem(u"/c"_s, u"/z3"_s);
    f.addItem(u"/a"_s, u"/z2"_s);
    f.window->show();
    QHeaderView* header = f.list()->header();
    // Clicks 5 pixels into the given section, halfway down the header.
    const auto clickHeader = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    // The first click on column 0 sorts by source. The second brings back the job's own order.
    clickHeader(0);
    QCOMPARE(f.column(0), (QStringList{u"/a"_s, u"/b"_s, u"/c"_s}));
    clickHeader(0);
    QCOMPARE(f.column(0), (QStringList{u"/b"_s, u"/c"_s, u"/a"_s})); // job order again
    clickHeader(1);
    QCOMPARE(f.column(1), (QStringList{u"/z3"_s, u"/z2"_s, u"/z1"_s})); // the direction was reversed
    // Adding an item refreshes the list, and the new row still takes its place under the column 1
    // sort.
    f.addItem(u"/d"_s, u"/z4"_s);                                       // a refresh keeps the order
    QCOMPARE(f.column(1), (QStringList{u"/z4"_s, u"/z3"_s, u"/z2"_s, u"/z1"_s}));
}

void TestMainWindow::droppedFoldersShareTheFirstEditorsValues()
{
    Fixture f;
    const QString destination = f.folder(u"Ziel"_s);
    const QStringList folders{f.folder(u"Eins"_s), f.folder(u"Zwei"_s), f.folder(u"Drei"_s)};
    f.window->show();
    // Builds a mime payload of the three folders as local-file URLs, then sends drag-enter and
    // drop straight to the list's viewport.
    const auto drop = [&] {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& folder : folders)
            urls << QUrl::fromLocalFile(folder);
        data->setUrls(urls);
        QWidget* viewport = f.list()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &enter);
        // The drag-enter must be accepted, or the window would not be taking folders.
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &dropped);
        QCOMPARE(dropped.dropAction(), Qt::CopyAction);
        QCoreApplication::processEvents(); // the editor opens after the drop
        // The payload is deleted only after both events and the editor are done, since the events
        // point at it.
        delete data;
    };

    int shown = 0;
    f.window->itemEditing().setShowEditor([&](ItemEditorDialog& editor) {
        ++shown;
        // One editor opens for the whole drop, showing only the first folder.
        QCOMPARE(editor.source(), folders[0]);
        editor.show();
        clickIn(&editor, u"cmdClose"_s);
    });
    // Closing that editor adds none of the three folders.
    drop(); // the first one cancelled: nothing
    QCOMPARE(shown, 1);
    QVERIFY(JobItems::readItems(f.table()).isEmpty());

    f.window->itemEditing().setShowEditor([&](ItemEditorDialog& editor) {
        ++shown;
        editor.show();
        typeInto(&editor, u"txtFields1"_s, destination);
        editor.findChild<QCheckBox*>(u"chkZipFiles"_s)->setChecked(true);
        clickIn(&editor, u"cmdAdd"_s);
    });
    drop();
    QCOMPARE(shown, 2);
    const QList<JobItem> items = JobItems::readItems(f.table());
    QCOMPARE(items.size(), 3);
    // The one editor's destination and zip setting went to all three folders, which got ids 1 to 3
    // in drop order.
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i].backupFrom, folders[i]);
        QCOMPARE(items[i].backupTo, destination + u'/');
        QCOMPARE(items[i].zipFormat, ZipFormat::Zipped);
        QCOMPARE(items[i].idBackup, qint32(i + 1));
    }
    QCOMPARE(f.list()->topLevelItemCount(), 3);
}

void TestMainWindow::switchingToEasyModeAndBack()
{
    Fixture f;
    Registry& registry = f.ctx().registry;
    // Switching to easy mode stores easymode 1 in the registry and hides the main window behind
    // the easy-mode window.
    f.window->showWindow();
    f.click(u"cmdEasy"_s);
    QCOMPARE(registry.dwordValue(registry.settingsRoot(), RegKeys::Product, u"easymode"_s, -1), 1);
    EasyModeWindow* easy = f.window->easyModeWindow();
    QVERIFY(easy && easy->isVisible());
    QVERIFY(!f.window->isVisible());

    // The professional button stores 0 and brings the main window back.
    clickIn(easy, u"cmdProfessional"_s);
    QCOMPARE(registry.dwordValue(registry.settingsRoot(), RegKeys::Product, u"easymode"_s, -1), 0);
    QVERIFY(!easy->isVisible());
    QVERIFY(f.window->isVisible());

    // Closing the easy-mode window asks about changes; Cancel keeps it, No discards them and ends the program.
    f.action(u"mnuEasyMode"_s)->trigger();
    f.addItem(u"/a"_s, u"/z"_s);
    f.ctx().job.changed = true;
    QSignalSpy ended(f.window.get(), &MainWindow::programEnded);
    f.env.ui.queueAnswer(vb::Cancel);
    // Cancel makes close return false and the easy-mode window stays open.
    QVERIFY(!easy->close());
    QVERIFY(easy->isVisible());
    f.env.ui.queueAnswer(vb::No);
    // Escape closes the easy-mode window. With the No answer the program ends once.
    QTest::keyClick(easy, Qt::Key_Escape);
    QVERIFY(!easy->isVisible());
    QCOMPARE(ended.size(), 1);
    // Two boxes in all: one for each close attempt on the easy-mode window.
    QCOMPARE(f.env.ui.boxes.size(), 2); // the main window does not ask again
}

void TestMainWindow::runAndSpaceCalculationFromTheWindow()
{
    Fixture f;
    const QString source = f.folder(u"Quelle"_s);
    const QString destination = f.folder(u"Ziel"_s);
    f.env.writeFile(u"Quelle/brief.txt"_s, "Hallo");
    f.addItem(source, destination);
    f.window->show();

    f.click(u"cmdStartBackup"_s);
    // The copy lands under the destination in "ROOT$" followed by the source's absolute path.
    QVERIFY(QFile::exists(destination + u"/ROOT$"_s + source + u"/brief.txt"_s));
    QVERIFY(!f.env.ui.runMessages.isEmpty());
    QVERIFY2(f.env.ui.runMessages.last().text.contains(u"wurde durchgeführt"_s),
             qPrintable(f.env.ui.runMessages.last().text));
    // After the run the quit button reads as a close button and the controls are enabled again.
    QCOMPARE(f.control<QPushButton>(u"cmdQuit"_s)->text(), u"S&chliessen"_s);
    QVERIFY(f.control<QPushButton>(u"cmdHinzu"_s)->isEnabled());
    QVERIFY(f.action(u"mnuBackupStarten"_s)->isEnabled());
    QVERIFY(!f.ctx().run.backupRunning);

    // The list's height is taken before the space calculation so the test can compare it
    // afterwards.
    const int listHeight = f.control<QTreeWidget>(u"lvwMain"_s)->height();
    f.action(u"mnuSpeicherplatz"_s)->trigger();
    QVERIFY2(f.env.ui.runMessages.last().text.startsWith(u"Die Sicherung benötigt"_s),
             qPrintable(f.env.ui.runMessages.last().text));
    // The calculation leaves the run mode set to Backup.
    QCOMPARE(f.ctx().run.runMode, RunMode::Backup);
    // The counter's bar goes with the count: the list gets its whole height back.
    QCoreApplication::processEvents();
    QCOMPARE(f.control<QTreeWidget>(u"lvwMain"_s)->height(), listHeight);
}

void TestMainWindow::openingFolders()
{
    Fixture f;
    UrlRecorder recorder;
    // File and https addresses go to the recorder instead of the desktop. Both handlers are
    // removed at the end so later tests are not affected.
    QDesktopServices::setUrlHandler(u"file"_s, &recorder, "open");
    QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
    const QString source = f.folder(u"Quelle"_s);
    const QString destination = f.folder(u"Ziel"_s);
    // The first item's source is a pattern, so opening the source folder opens the folder without
    // the pattern.
    f.addItem(source + u"/*.txt"_s, destination);
    f.addItem(source, u"[Remote Backup]/x"_s);
    f.window->show();

    f.list()->setCurrentItem(f.list()->topLevelItem(0));
    f.action(u"mnuQuellOrdner"_s)->trigger();
    f.action(u"mnuSicherungsOrdner"_s)->trigger(); // no copies yet: the folder above theirs
    // The support entry opens an https address, which is recorded third.
    f.action(u"mnuSupport"_s)->trigger();
    QCOMPARE(recorder.urls,
             (QList<QUrl>{QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination + u"/ROOT$"_s + source),
                          QUrl(u"https://github.com/quarvel/qvsafe/issues"_s)}));

    f.list()->setCurrentItem(f.list()->topLevelItem(1));
    // A remote destination opens no address and shows a message instead.
    f.action(u"mnuSicherungsOrdner"_s)->trigger(); // the FTP server is looked at in the restore wizard
    QCOMPARE(recorder.urls.size(), 3);
    QCOMPARE(f.env.ui.boxes.last().text,
             u"Diese Funktion ist in dieser Version von Quarvel Backup noch nicht verfügbar."_s);
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

// A desktop without a program for files and addresses (no xdg-open, no browser): the help, the source folder
// and the backup folder say where they are instead of doing nothing.
void TestMainWindow::withoutALauncherThePlaceIsTold()
{
    Fixture f;
    // PATH and BROWSER are saved first. The scope guard puts them back even when a check returns
    // early.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
    });
    // PATH points at an empty folder so no program can be found to open files or addresses.
    qputenv("PATH", f.folder(u"leer"_s).toUtf8());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    const QString source = f.folder(u"Quelle"_s);
    f.addItem(source, f.folder(u"Ziel"_s));
    f.window->show();
    f.list()->setCurrentItem(f.list()->topLevelItem(0));

    f.action(u"mnuIndex"_s)->trigger();
    f.action(u"mnuQuellOrdner"_s)->trigger();
    // Exactly two boxes: the help names its own file, and the source message gives the folder's
    // path.
    QCOMPARE(f.env.ui.boxes.size(), 2);
    QVERIFY2(f.env.ui.boxes[0].text.contains(u"help/index.html"_s), qPrintable(f.env.ui.boxes[0].text));
    QCOMPARE(f.env.ui.boxes[1].text,
             u"Für %1 ist kein Programm zum Anzeigen eingerichtet. Sie können es selbst öffnen."_s.arg(source));
}

void TestMainWindow::aboutWindow()
{
    Fixture f;
    f.window->show();
    bool seen = false;
    // onNextModal hands the dialog with that object name to the callback once it opens. seen
    // proves the callback ran before the trigger returned.
    onNextModal(u"aboutDialog"_s, [&](QDialog* about) {
        QCOMPARE(about->windowTitle(), u"Info zu Quarvel Backup"_s);
        QCOMPARE(about->findChild<QLabel*>(u"lblVersion"_s)->text(), u"Version "_s + QStringLiteral(QV_VERSION));
        clickIn(about, u"cmdSysInfo"_s);
        QCOMPARE(f.env.ui.boxes.last().text, u"Systeminformationen sind momentan nicht verfügbar"_s);
        seen = true;
        clickIn(about, u"cmdOK"_s);
    });
    f.action(u"mnuInfo"_s)->trigger();
    QVERIFY(seen);
}

void TestMainWindow::interactiveStartShowsTheWindows()
{
    TestEnv env;
    const QString jobFile = env.path(u"Täglich.qvb"_s);
    // A job with one item is saved under a name that later appears in the window title.
    QVERIFY(loadBackupSet(*env.ctx, {}, true, false, {}));
    JobItems::addItem(*env.ctx->job.table, {.backupFrom = u"/home/a"_s, .backupTo = u"/media/b"_s, .checked = true});
    QVERIFY(saveBackupSet(*env.ctx, jobFile));

    SystemClock clock;
    // Builds the whole program around the test environment's program folder, with a mailer factory
    // that returns a NoMailer.
    InteractiveApp app(clock, RegistryFiles::standard(), env.ctx->programFolder,
                       [](AppContext&) -> std::unique_ptr<LogMailer> { return std::make_unique<NoMailer>(); });

    // A named job opens the main window with that job.
    StartOutcome outcome = StartUp(app.context()).run(u"\""_s + jobFile + u'"');
    QCOMPARE(int(outcome.role), int(StartRole::Interactive));
    bool seen = false;
    // A zero timeout runs once app.run's event loop is running, so the checks see the windows it
    // opened.
    QTimer::singleShot(0, [&] {
        const auto closeOnFailure = qScopeGuard([] {
            if (QTest::currentTestFailed())
                QApplication::closeAllWindows(); // a failed check must not leave the program's loop running
        });
        MainWindow* window = app.mainWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), u"Quarvel Backup - Täglich"_s);
        QCOMPARE(window->findChild<QTreeWidget*>(u"lvwMain"_s)->topLevelItemCount(), 1);
        seen = true;
        // Closing the main window ends the loop, and run returns 0.
        window->close();
    });
    QCOMPARE(app.run(outcome), 0);
    QVERIFY(seen);
    QVERIFY(!app.restartRequested());

    // Without a job on the command line the easy-mode window opens (its setting defaults to on), the main
    // window loaded behind it with the last job.
    outcome = StartUp(app.context()).run(QString());
    QVERIFY(outcome.easyMode);
    seen = false;
    QTimer::singleShot(0, [&] {
        const auto closeOnFailure = qScopeGuard([] {
            if (QTest::currentTestFailed())
                QApplication::closeAllWindows(); // a failed check must not leave the program's loop running
        });
        MainWindow* window = app.mainWindow();
        QVERIFY(!window->isVisible());
        QVERIFY(window->easyModeWindow() && window->easyModeWindow()->isVisible());
        QCOMPARE(window->windowTitle(), u"Quarvel Backup - Täglich"_s);
        seen = true;
        // Closing the easy-mode window ends the program's loop.
        window->easyModeWindow()->close();
    });
    QCOMPARE(app.run(outcome), 0);
    QVERIFY(seen);
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
