/*
 * Tests the folder chooser, the job options, backup options and behaviour dialogs by driving their
 * named widgets and then checking the settings store, the job table's properties row and the
 * message boxes recorded by the test environment. Each test builds its own TestEnv. cleanup()
 * unloads BackupOptionsDialog's shared instance after every test function and data row, so no
 * instance carries over. Dialogs opened by static helpers are handled with onNextModal actions
 * scheduled before the call. Data-driven tests cover how job properties follow program-wide
 * options and how the logging controls are enabled.
 */
#include "ModalDriver.h"
#include "TestEnv.h"

#include "platform/AppFolders.h"
#include "store/EncryptionPassword.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/ui/ChooseFolder.h"
#include "util/ui/TextBoxFocusRule.h"
#include "windows/ui/BackupOptionsDialog.h"
#include "windows/ui/BehaviourDialog.h"
#include "windows/ui/JobOptionsDialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Finds a child by object name and type; qFatal stops the run when none matches.
template <typename T> T* child(QWidget* parent, const QString& name)
{
    T* widget = parent->findChild<T*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

void click(QWidget* parent, const QString& name)
{
    child<QAbstractButton>(parent, name)->click();
}

// Reads a DWORD from the current user's settings key and returns absent, -1 unless given, when the
// value does not exist. Tests compare against -1 to prove that nothing was written.
qint32 dword(AppContext& ctx, const QString& name, qint32 absent = -1)
{
    return ctx.registry.dwordValue(RegRoot::CurrentUser, RegKeys::Settings, name, absent);
}

void setDword(AppContext& ctx, const QString& name, qint32 value)
{
    ctx.registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Settings, name, value);
}

// Relies on taskProperty leaving the table on the properties row, or at eof when there is none.
// sOption1 holds the whole property string, such as "NAP=0;ANZ=0;...".
QString properties(AppContext& ctx)
{
    Recordset& table = *ctx.job.table;
    taskProperty(table, u"NAP"_s, {});
    return table.eof() ? u"<none>"_s : table.field(JobColumn::sOption1).toString();
}

// Types into a box as the user would (select all, then the keys), so that the box counts as edited.
void typeInto(QLineEdit* box, const QString& text)
{
    // Focus comes first so the key events reach the box, and select-all plus Backspace clear the
    // old text with a real key event. Each character is then sent as text with Key_unknown, which
    // also lets characters such as "ü" through.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character), Qt::NoModifier);
}
} // namespace

class TestOptionDialogs : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and after each data row; askFilePassword and showOptions
    // share the instance it unloads.
    void cleanup() { BackupOptionsDialog::unloadShared(); }

    void chooseFolderReturnsChoiceOrNothing();

    void taskOptionsShowStatesAndDefaults();
    void taskOptionsWriteOnlyWhenChanged();
    void taskOptionsGreyedBoxLeavesGreyForGood();
    void taskOptionsScriptsAndTooLongPath();
    void taskOptionsEmailAddress();

    void passwordMismatchKeepsDialogOpen();
    void settingsThatCannotBeWrittenKeepTheDialogsOpen();
    void emptyEqualPasswordsAccepted();
    void getPasswordCancelAndGiven();
    void getPasswordRequiresBothBoxes();
    void followRule_data();
    void followRule();
    void loggingArrangement_data();
    void loggingArrangement();
    void historyTypesAndTabs();

    void behaviourInvertedBox_data();
    void behaviourInvertedBox();
    void behaviourReset();
};

void TestOptionDialogs::chooseFolderReturnsChoiceOrNothing()
{
    TestEnv env;
    const QString start = env.path(u"home/Daten"_s);
    QDir().mkpath(start);
    onNextModal(u"dlgChooseFolder"_s, [](QDialog* dialog) { dialog->accept(); });
    // Accepting returns the start folder unchanged; rejecting returns an empty QString. No message
    // box appears either way.
    QCOMPARE(chooseFolder(*env.ctx, nullptr, u"Ordner:"_s, start), start);

    onNextModal(u"dlgChooseFolder"_s, [](QDialog* dialog) { dialog->reject(); });
    QCOMPARE(chooseFolder(*env.ctx, nullptr, u"Ordner:"_s, start), QString());
    QVERIFY(env.ui.boxes.isEmpty());
}

void TestOptionDialogs::taskOptionsShowStatesAndDefaults()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    setDword(ctx, u"QuickMode"_s, 1);
    setDword(ctx, u"LogFilePrint"_s, 1);

    // Without a properties row: the program-wide values for NAP, LOGMAIL, LOGPRINT, 0 for the rest.
    {
        JobOptionsDialog dialog(ctx, nullptr);
        // QuickMode=1 makes NAP ticked and LogFilePrint=1 makes LOGPRINT ticked, while the absent
        // LogFileEmail leaves LOGMAIL unticked.
        QCOMPARE(dialog.propertyBox(u"NAP"_s)->checkState(), Qt::Checked);
        QCOMPARE(dialog.propertyBox(u"LOGMAIL"_s)->checkState(), Qt::Unchecked);
        QCOMPARE(dialog.propertyBox(u"LOGPRINT"_s)->checkState(), Qt::Checked);
        QCOMPARE(dialog.propertyBox(u"CHK"_s)->checkState(), Qt::Unchecked);
        QVERIFY(child<QLineEdit>(&dialog, u"txtScriptBefore"_s)->text().isEmpty());
    }

    setTaskProperty(*ctx.job.table, u"NAP"_s, u"2"_s);
    setTaskProperty(*ctx.job.table, u"SYNC"_s, u"1"_s);
    setTaskProperty(*ctx.job.table, u"CHK"_s, u"x"_s);
    JobOptionsDialog dialog(ctx, nullptr);
    // A stored "2" shows as partially checked and "1" as checked. Loading sets no changed flag.
    QCOMPARE(dialog.propertyBox(u"NAP"_s)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(dialog.propertyBox(u"SYNC"_s)->checkState(), Qt::Checked);
    QCOMPARE(dialog.propertyBox(u"CHK"_s)->checkState(), Qt::Unchecked); // not a number
    QVERIFY(!dialog.changed());
}

void TestOptionDialogs::taskOptionsWriteOnlyWhenChanged()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    // LogFileEmail=1 becomes the LOGMAIL default, which later shows up as LOGMAIL=1 in the written
    // string.
    setDword(ctx, u"LogFileEmail"_s, 1);

    // OK without a click: nothing written, no properties row made.
    {
        JobOptionsDialog dialog(ctx, nullptr);
        dialog.show();
        click(&dialog, u"cmdOK"_s);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // OK without any click creates no properties row and leaves the job unchanged.
    QCOMPARE(ctx.job.table->recordCount(), 0);
    QVERIFY(!ctx.job.changed);

    // One click: the row is made and all eight properties are written in their order.
    {
        JobOptionsDialog dialog(ctx, nullptr);
        dialog.show();
        click(&dialog, u"chkDELDEST"_s);
        click(&dialog, u"cmdOK"_s);
    }
    // Trace: NAP follows the absent QuickMode and gives 0, LOGMAIL follows LogFileEmail and gives
    // 1, DELDEST was clicked and gives 1, and the rest are 0. The fixed order is NAP, ANZ,
    // LOGMAIL, LOGPRINT, LOGDELETE, DELDEST, SYNC, CHK.
    QCOMPARE(properties(ctx), u"NAP=0;ANZ=0;LOGMAIL=1;LOGPRINT=0;LOGDELETE=0;DELDEST=1;SYNC=0;CHK=0;"_s);
    QVERIFY(ctx.job.changed);

    // A "2" is written back as "2" when another box changed; Abbrechen writes nothing.
    setTaskProperty(*ctx.job.table, u"NAP"_s, u"2"_s);
    ctx.job.changed = false;
    {
        JobOptionsDialog dialog(ctx, nullptr);
        dialog.show();
        click(&dialog, u"chkCHK"_s);
        click(&dialog, u"cmdCancel"_s);
    }
    QVERIFY(!ctx.job.changed);
    // A fresh dialog on the same job shows CHK unticked, which proves Cancel discarded the click.
    QVERIFY(!JobOptionsDialog(ctx, nullptr).propertyBox(u"CHK"_s)->isChecked());
    {
        JobOptionsDialog dialog(ctx, nullptr);
        dialog.show();
        click(&dialog, u"chkCHK"_s);
        click(&dialog, u"cmdOK"_s);
    }
    // NAP is written back as "2" and is not reduced to a tick; CHK is now 1.
    QCOMPARE(properties(ctx), u"NAP=2;ANZ=0;LOGMAIL=1;LOGPRINT=0;LOGDELETE=0;DELDEST=1;SYNC=0;CHK=1;"_s);
}

void TestOptionDialogs::taskOptionsGreyedBoxLeavesGreyForGood()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    setTaskProperty(*ctx.job.table, u"LOGPRINT"_s, u"2"_s);
    JobOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    QCheckBox* box = dialog.propertyBox(u"LOGPRINT"_s);
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    QList<Qt::CheckState> states;
    for (int i = 0; i < 4; ++i) {
        // Clicking at x=4 hits the indicator. A greyed box goes to checked and then alternates
        // between checked and unchecked, never returning to partially checked, and each click
        // counts as a change.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2)); // on the indicator
        states << box->checkState();
    }
    QCOMPARE(states, (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    QVERIFY(dialog.changed());
}

void TestOptionDialogs::taskOptionsScriptsAndTooLongPath()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    setTaskProperty(*ctx.job.table, u"CHK"_s, u"1"_s);
    // The dialog shows the BackupFrom and BackupTo columns of the properties row as the before and
    // after scripts.
    ctx.job.table->setField(JobColumn::BackupFrom, u"/opt/vorher.sh"_s);
    ctx.job.table->setField(JobColumn::BackupTo, u"/opt/nachher.sh"_s);

    JobOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    auto* before = child<QLineEdit>(&dialog, u"txtScriptBefore"_s);
    auto* after = child<QLineEdit>(&dialog, u"txtScriptAfter"_s);
    QCOMPARE(before->text(), u"/opt/vorher.sh"_s);
    QCOMPARE(after->text(), u"/opt/nachher.sh"_s);

    // A cancelled file dialog changes nothing; a chosen file replaces the text.
    env.ui.queueFile(QString());
    click(&dialog, u"cmdScriptBefore"_s);
    QCOMPARE(before->text(), u"/opt/vorher.sh"_s);
    QVERIFY(!dialog.changed());
    env.ui.queueFile(u"/opt/neu.sh"_s);
    click(&dialog, u"cmdScriptBefore"_s);
    QCOMPARE(before->text(), u"/opt/neu.sh"_s);
    // The file dialog starts in the folder of the box's current text, "/opt" from
    // "/opt/vorher.sh".
    QCOMPARE(env.ui.fileDialogs.last().initialFolder, u"/opt"_s);
    QVERIFY(dialog.changed());

    // A path longer than its field is refused, and nothing is written.
    after->setText(u"/opt/"_s + QString(300, u'x'));
    // The path is 5 + 300 = 305 characters, over 255. OK keeps the dialog open, shows one box
    // naming the limit, and writes nothing, not even the valid new before script.
    click(&dialog, u"cmdOK"_s);
    QVERIFY(dialog.isVisible());
    QCOMPARE(env.ui.boxes.size(), 1);
    QVERIFY(env.ui.boxes.first().text.contains(u"255"_s));
    QCOMPARE(ctx.job.table->field(JobColumn::BackupFrom).toString(), u"/opt/vorher.sh"_s);

    after->setText(u"/opt/nachher2.sh"_s);
    click(&dialog, u"cmdOK"_s);
    QVERIFY(!dialog.isVisible());
    // The return value is unused; the call comes before the fields are read directly from the
    // table.
    taskProperty(*ctx.job.table, u"CHK"_s, {});
    QCOMPARE(ctx.job.table->field(JobColumn::BackupFrom).toString(), u"/opt/neu.sh"_s);
    QCOMPARE(ctx.job.table->field(JobColumn::BackupTo).toString(), u"/opt/nachher2.sh"_s);
}

void TestOptionDialogs::taskOptionsEmailAddress()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    Recordset& table = *ctx.job.table;

    JobOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    // Cancel and an empty answer change nothing.
    env.ui.queueInput(std::nullopt);
    // The cancelled prompt and the empty answer leave the job without a properties row and the
    // dialog unchanged.
    click(&dialog, u"cmdEmail"_s);
    env.ui.queueInput(QString());
    click(&dialog, u"cmdEmail"_s);
    QCOMPARE(table.recordCount(), 0);
    QVERIFY(!dialog.changed());

    // The first address is written at once into the job and becomes the program's address too.
    env.ui.queueInput(u"a@example.org"_s);
    click(&dialog, u"cmdEmail"_s);
    QCOMPARE(env.ui.prompts.last(), u"Email-Adresse:"_s);
    // An address ticks LOGMAIL and writes it straight into a new properties row, stores the
    // address in sOption2, and copies it to LogFileEmailTo.
    QCOMPARE(dialog.propertyBox(u"LOGMAIL"_s)->checkState(), Qt::Checked);
    QCOMPARE(taskProperty(table, u"LOGMAIL"_s, {}), u"1"_s);
    QCOMPARE(table.field(JobColumn::sOption2).toString(), u"a@example.org"_s);
    QCOMPARE(ctx.registry.textValue(RegRoot::CurrentUser, RegKeys::Settings, u"LogFileEmailTo"_s), u"a@example.org"_s);
    QVERIFY(ctx.job.changed); // written into the job, so it is offered for saving

    // A second address changes the job's only.
    env.ui.queueInput(u"b@example.org"_s);
    click(&dialog, u"cmdEmail"_s);
    QCOMPARE(table.field(JobColumn::sOption2).toString(), u"b@example.org"_s);
    // The second address replaces sOption2 only, and LogFileEmailTo keeps the first one.
    QCOMPARE(ctx.registry.textValue(RegRoot::CurrentUser, RegKeys::Settings, u"LogFileEmailTo"_s), u"a@example.org"_s);
}

void TestOptionDialogs::passwordMismatchKeepsDialogOpen()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    BackupOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    // Waiting for activation lets the focus and key events in typeInto reach the password boxes.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    click(&dialog, u"chkQuickMode"_s);
    typeInto(child<QLineEdit>(&dialog, u"txtPasswort"_s), u"geheim"_s);
    typeInto(child<QLineEdit>(&dialog, u"txtPasswortBestaetigung"_s), u"anders"_s);
    // Switching to the general tab first shows that the mismatch brings the encryption tab back to
    // the front.
    dialog.selectTab(u"allgemein"_s);
    QTest::mouseClick(child<QPushButton>(&dialog, u"cmdOK"_s), Qt::LeftButton);

    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.currentTabKey(), u"encryption"_s);
    QVERIFY(TextBoxFocusRule::isMarked(child<QLineEdit>(&dialog, u"txtPasswort"_s)));
    QVERIFY(TextBoxFocusRule::isMarked(child<QLineEdit>(&dialog, u"txtPasswortBestaetigung"_s)));
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes.first().text, u"Das Passwort stimmt nicht mit der Passwort-Bestätigung überein."_s);
    // buttons combines flags, so masking tests only the Critical icon bit.
    QCOMPARE(env.ui.boxes.first().buttons & vb::Critical, vb::Critical);
    // Nothing is stored while the dialog stays open.
    QCOMPARE(dword(ctx, u"QuickMode"_s), -1);
    QCOMPARE(dword(ctx, u"BackupOpenFiles"_s), -1);
    // FTPCRT holds the stored password; it has type None until a password is written and Binary
    // afterwards, as emptyEqualPasswordsAccepted shows.
    QCOMPARE(ctx.registry.valueType(RegRoot::CurrentUser, RegKeys::Settings, u"FTPCRT"_s), RegType::None);

    // Set right, the options and the password are stored and the dialog hides.
    typeInto(child<QLineEdit>(&dialog, u"txtPasswortBestaetigung"_s), u"geheim"_s);
    click(&dialog, u"cmdOK"_s);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dword(ctx, u"QuickMode"_s), 1);
    // BackupOpenFiles was never clicked yet is now 1: a successful OK writes every option, not
    // just the changed ones.
    QCOMPARE(dword(ctx, u"BackupOpenFiles"_s), 1);
    QCOMPARE(EncryptionPassword::read(ctx.registry), u"geheim"_s);
}

void TestOptionDialogs::settingsThatCannotBeWrittenKeepTheDialogsOpen()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    setDword(ctx, u"QuickMode"_s, 0);
    setDword(ctx, u"EjectDriveCD"_s, 1);
    const QString settingsFile = AppFolders::configFolder() + u"user.reg"_s;
    const QByteArray before = TestEnv::readFile(settingsFile);
    // A folder where the settings' lock file belongs: no write can take place, not even as root.
    QFile::remove(settingsFile + u".lock"_s);
    QVERIFY(QDir().mkpath(settingsFile + u".lock"_s));
    // The expected text is the fixed message, then the lock path and the error the failed write
    // reports for a folder.
    const QString told =
        u"Die Einstellungen können nicht gespeichert werden:\r\n"_s + settingsFile + u".lock: Is a directory"_s;
    // Passes only for exactly one Critical box with the expected text, and logs the last box text
    // otherwise. The list is cleared either way, so each following step is checked on its own.
    const auto toldOnce = [&] {
        const bool once = env.ui.boxes.size() == 1 && env.ui.boxes[0].text == told &&
                          (env.ui.boxes[0].buttons & vb::Critical) == vb::Critical;
        if (!once)
            qWarning() << "boxes:" << (env.ui.boxes.isEmpty() ? QString() : env.ui.boxes.last().text);
        env.ui.boxes.clear();
        return once;
    };

    BackupOptionsDialog options(ctx, nullptr);
    options.show();
    click(&options, u"chkQuickMode"_s);
    typeInto(child<QLineEdit>(&options, u"txtPasswort"_s), u"geheim"_s);
    typeInto(child<QLineEdit>(&options, u"txtPasswortBestaetigung"_s), u"geheim"_s);
    click(&options, u"cmdOK"_s);
    QVERIFY(options.isVisible());
    QVERIFY(toldOnce());
    // No properties row appears: NAP does not follow a QuickMode change that failed to store.
    QCOMPARE(properties(ctx), u"<none>"_s); // the job does not follow a setting that was not stored

    BehaviourDialog behaviour(ctx, nullptr);
    behaviour.show();
    click(&behaviour, u"chkEjectCD"_s);
    click(&behaviour, u"cmdOK"_s);
    // The behaviour dialog also stays open when its settings cannot be written.
    QVERIFY(behaviour.isVisible());
    QVERIFY(toldOnce());

    JobOptionsDialog task(ctx, nullptr);
    task.show();
    env.ui.queueInput(u"a@example.org"_s);
    click(&task, u"cmdEmail"_s);
    QVERIFY(toldOnce());
    // When the address cannot be stored, LOGMAIL stays unticked and the job is not marked changed.
    QCOMPARE(task.propertyBox(u"LOGMAIL"_s)->checkState(), Qt::Unchecked);
    QVERIFY(!ctx.job.changed);

    // The settings file is byte-for-byte unchanged, and reads still return the old values.
    QCOMPARE(TestEnv::readFile(settingsFile), before);
    QCOMPARE(dword(ctx, u"QuickMode"_s), 0);
    QCOMPARE(dword(ctx, u"EjectDriveCD"_s), 1);
    QCOMPARE(ctx.registry.valueType(RegRoot::CurrentUser, RegKeys::Settings, u"FTPCRT"_s), RegType::None);

    // Once the settings can be written, the same OK stores them all.
    QVERIFY(QDir(settingsFile + u".lock"_s).removeRecursively());
    // The same dialog, still open and holding its edits, stores everything once the lock folder is
    // gone.
    click(&options, u"cmdOK"_s);
    QVERIFY(!options.isVisible());
    QVERIFY(env.ui.boxes.isEmpty());
    QCOMPARE(dword(ctx, u"QuickMode"_s), 1);
    QCOMPARE(EncryptionPassword::read(ctx.registry), u"geheim"_s);
}

void TestOptionDialogs::emptyEqualPasswordsAccepted()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // Untouched empty boxes: accepted, nothing stored.
    {
        BackupOptionsDialog dialog(ctx, nullptr);
        dialog.show();
        click(&dialog, u"cmdOK"_s);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ctx.registry.valueType(RegRoot::CurrentUser, RegKeys::Settings, u"FTPCRT"_s), RegType::None);
    }
    // A stored password edited to empty: the empty password is stored.
    EncryptionPassword::store(ctx.registry, u"alt"_s);
    BackupOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    // The box is filled from the stored password.
    QCOMPARE(child<QLineEdit>(&dialog, u"txtPasswort"_s)->text(), u"alt"_s);
    typeInto(child<QLineEdit>(&dialog, u"txtPasswort"_s), QString());
    typeInto(child<QLineEdit>(&dialog, u"txtPasswortBestaetigung"_s), QString());
    click(&dialog, u"cmdOK"_s);
    QVERIFY(!dialog.isVisible());
    QVERIFY(env.ui.boxes.isEmpty());
    // Editing to empty writes a Binary FTPCRT value that reads back as an empty password.
    QCOMPARE(ctx.registry.valueType(RegRoot::CurrentUser, RegKeys::Settings, u"FTPCRT"_s), RegType::Binary);
    QCOMPARE(EncryptionPassword::read(ctx.registry), QString());
}

void TestOptionDialogs::getPasswordCancelAndGiven()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    bool noteShown = false;
    QString tab;
    onNextModal(u"backupOptionsDialog"_s, [&](QDialog* dialog) {
        noteShown = child<QWidget>(dialog, u"fraPasswordNote"_s)->isVisible();
        tab = static_cast<BackupOptionsDialog*>(dialog)->currentTabKey();
        click(dialog, u"cmdCancel"_s);
    });
    // askFilePassword returns 2 after Cancel and 1 after OK. The dialog it opens shows
    // fraPasswordNote and starts on the encryption tab.
    QCOMPARE(BackupOptionsDialog::askFilePassword(ctx, nullptr), 2);
    QVERIFY(noteShown);
    QCOMPARE(tab, u"encryption"_s);

    onNextModal(u"backupOptionsDialog"_s, [&](QDialog* dialog) {
        typeInto(child<QLineEdit>(dialog, u"txtPasswort"_s), u"Schlüssel"_s);
        typeInto(child<QLineEdit>(dialog, u"txtPasswortBestaetigung"_s), u"Schlüssel"_s);
        click(dialog, u"cmdOK"_s);
    });
    QCOMPARE(BackupOptionsDialog::askFilePassword(ctx, nullptr), 1);
    QCOMPARE(EncryptionPassword::read(ctx.registry), u"Schlüssel"_s);

    // The main window's dialog afterwards: the same instance, without the note.
    onNextModal(u"backupOptionsDialog"_s, [&](QDialog* dialog) {
        noteShown = child<QWidget>(dialog, u"fraPasswordNote"_s)->isVisible();
        click(dialog, u"cmdCancel"_s);
    });
    BackupOptionsDialog::showOptions(ctx, nullptr);
    // Opened through showOptions, the dialog hides the note again.
    QVERIFY(!noteShown);
}

void TestOptionDialogs::getPasswordRequiresBothBoxes()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    bool stayedOpen = false;
    bool marked = false;
    onNextModal(u"backupOptionsDialog"_s, [&](QDialog* dialog) {
        typeInto(child<QLineEdit>(dialog, u"txtPasswort"_s), u"nur eins"_s);
        // OK with only the first box filled keeps the dialog open and marks the confirmation box.
        // The following Cancel ends askFilePassword with 2, and nothing is stored.
        click(dialog, u"cmdOK"_s);
        stayedOpen = dialog->isVisible();
        marked = TextBoxFocusRule::isMarked(child<QLineEdit>(dialog, u"txtPasswortBestaetigung"_s));
        click(dialog, u"cmdCancel"_s);
    });
    QCOMPARE(BackupOptionsDialog::askFilePassword(ctx, nullptr), 2);
    QVERIFY(stayedOpen);
    QVERIFY(marked);
    QVERIFY(env.ui.boxes.isEmpty()); // a missing password is marked, not announced
    QCOMPARE(EncryptionPassword::read(ctx.registry), QString());
}

void TestOptionDialogs::followRule_data()
{
    QTest::addColumn<QString>("option");   // the check box clicked in the options dialog
    QTest::addColumn<QString>("property"); // the job property that follows it
    QTest::addColumn<QString>("jobValue"); // "" when the job does not hold it
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("jobChanged");

    // A job value of 0 becomes 2 when the option is ticked, while 1 and 2 stay as they are; two
    // clicks turn 1 into 2. jobChanged is true exactly in the rows where expected differs from
    // jobValue.
    QTest::addRow("archive bit on, job 0") << u"chkQuickMode"_s << u"NAP"_s << u"0"_s << 1 << u"2"_s << true;
    QTest::addRow("archive bit on, job 1") << u"chkQuickMode"_s << u"NAP"_s << u"1"_s << 1 << u"1"_s << false;
    QTest::addRow("archive bit on, job 2") << u"chkQuickMode"_s << u"NAP"_s << u"2"_s << 1 << u"2"_s << false;
    QTest::addRow("archive bit clicked back") << u"chkQuickMode"_s << u"NAP"_s << u"1"_s << 2 << u"2"_s << true;
    QTest::addRow("archive bit not clicked") << u"chkQuickMode"_s << u"NAP"_s << u"1"_s << 0 << u"1"_s << false;
    QTest::addRow("archive bit, no property") << u"chkQuickMode"_s << u"NAP"_s << QString() << 1 << QString() << false;
    QTest::addRow("mail on, job 0") << u"chkLogFileEmail"_s << u"LOGMAIL"_s << u"0"_s << 1 << u"2"_s << true;
    QTest::addRow("mail on, job 1") << u"chkLogFileEmail"_s << u"LOGMAIL"_s << u"1"_s << 1 << u"1"_s << false;
    QTest::addRow("print on, job 0") << u"chkLogFilePrint"_s << u"LOGPRINT"_s << u"0"_s << 1 << u"2"_s << true;
    QTest::addRow("print off again, job 1") << u"chkLogFilePrint"_s << u"LOGPRINT"_s << u"1"_s << 2 << u"2"_s << true;
}

void TestOptionDialogs::followRule()
{
    QFETCH(QString, option);
    QFETCH(QString, property);
    QFETCH(QString, jobValue);
    QFETCH(int, clicks);
    QFETCH(QString, expected);
    QFETCH(bool, jobChanged);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    JobItems::appendJobColumns(*ctx.job.table);
    // ANZ is set first so the properties row exists even in the row where the followed property is
    // absent.
    setTaskProperty(*ctx.job.table, u"ANZ"_s, u"0"_s);
    if (!jobValue.isEmpty())
        setTaskProperty(*ctx.job.table, property, jobValue);
    // LoggingOn=1 keeps the mail and print boxes enabled; click() on a disabled button does
    // nothing.
    setDword(ctx, u"LoggingOn"_s, 1);

    BackupOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    for (int i = 0; i < clicks; ++i)
        click(&dialog, option);
    click(&dialog, u"cmdOK"_s);
    QVERIFY(!dialog.isVisible());
    // An absent property reads as an empty string, which is what the "no property" row expects.
    QCOMPARE(taskProperty(*ctx.job.table, property, {}), expected);
    QCOMPARE(ctx.job.changed, jobChanged);
}

void TestOptionDialogs::loggingArrangement_data()
{
    QTest::addColumn<bool>("logging");
    QTest::addColumn<bool>("mail");
    QTest::addColumn<bool>("print");

    QTest::addRow("all off") << false << false << false;
    QTest::addRow("logging off, mail and print kept") << false << true << true;
    QTest::addRow("logging only") << true << false << false;
    QTest::addRow("logging and mail") << true << true << false;
    QTest::addRow("logging and print") << true << false << true;
}

void TestOptionDialogs::loggingArrangement()
{
    QFETCH(bool, logging);
    QFETCH(bool, mail);
    QFETCH(bool, print);

    TestEnv env;
    AppContext& ctx = *env.ctx;
    setDword(ctx, u"LogFileEmail"_s, mail);
    setDword(ctx, u"LogFilePrint"_s, print);
    // LogFilePrintAlways=0 is what leaves optLogFilePrintOnError checked below.
    setDword(ctx, u"LogFilePrintAlways"_s, 0);
    BackupOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    // Loaded with logging off; the user switches it on.
    if (logging)
        click(&dialog, u"chkLoggingOn"_s);

    // With logging off the path box becomes read-only rather than disabled.
    QCOMPARE(child<QLineEdit>(&dialog, u"txtLogPath"_s)->isReadOnly(), !logging);
    for (const QString& name :
         {u"lblLogPath"_s, u"cmdLogPath"_s, u"cmdOpenFolder"_s, u"chkLogFileEmail"_s, u"chkLogFilePrint"_s})
        QCOMPARE(child<QWidget>(&dialog, name)->isEnabled(), logging);
    // The email and print sub-options need both logging and their own option switched on.
    QCOMPARE(child<QWidget>(&dialog, u"optLogFileEmailAlways"_s)->isEnabled(), logging && mail);
    QCOMPARE(child<QWidget>(&dialog, u"optLogFileEmailOnError"_s)->isEnabled(), logging && mail);
    QCOMPARE(child<QWidget>(&dialog, u"optLogFilePrintAlways"_s)->isEnabled(), logging && print);
    QVERIFY(child<QRadioButton>(&dialog, u"optLogFilePrintOnError"_s)->isChecked());
    // The default log path lies under the test environment's data folder.
    QCOMPARE(child<QLineEdit>(&dialog, u"txtLogPath"_s)->text(), env.path(u"data/Quarvel Software/LOG/"_s));

    // The disabled options keep and store their states.
    click(&dialog, u"cmdOK"_s);
    // OK stores the states of disabled controls too, and LogFileEmailAlways, never set, is stored
    // as 1.
    QCOMPARE(dword(ctx, u"LoggingOn"_s), int(logging));
    QCOMPARE(dword(ctx, u"LogFileEmail"_s), int(mail));
    QCOMPARE(dword(ctx, u"LogFilePrint"_s), int(print));
    QCOMPARE(dword(ctx, u"LogFileEmailAlways"_s), 1);
    QCOMPARE(dword(ctx, u"LogFilePrintAlways"_s), 0);
}

void TestOptionDialogs::historyTypesAndTabs()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.registry.setTextValue(RegRoot::CurrentUser, RegKeys::Settings, u"FTVersioning"_s, u"*.doc ; *.xls"_s);
    BackupOptionsDialog dialog(ctx, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.currentTabKey(), u"allgemein"_s);
    dialog.selectTab(u"experteneinstellungen"_s);
    auto* types = child<QLineEdit>(&dialog, u"txtFTVersioning"_s);
    auto* typesOn = child<QCheckBox>(&dialog, u"chkFTVersioningOn"_s);
    // The stored text is shown as it is, spaces around ";" included.
    QCOMPARE(types->text(), u"*.doc ; *.xls"_s);
    QVERIFY(!typesOn->isChecked());
    // Going into the types box switches the history types on.
    QTest::mouseClick(types, Qt::LeftButton);
    // A mouse click into the types box ticks chkFTVersioningOn.
    QVERIFY(typesOn->isChecked());
    typeInto(types, u"*.ppt"_s);
    click(&dialog, u"cmdOK"_s);
    QCOMPARE(dword(ctx, u"FTVersioningOn"_s), 1);
    QCOMPARE(ctx.registry.textValue(RegRoot::CurrentUser, RegKeys::Settings, u"FTVersioning"_s), u"*.ppt"_s);

    // Ctrl+Tab goes round the tabs.
    dialog.show();
    dialog.selectTab(u"protokollierung"_s);
    // currentTabKey returns this tab's key with a trailing space, as the size loop below also uses
    // it.
    QCOMPARE(dialog.currentTabKey(), u"protokollierung "_s);
    // Ctrl+Tab from the last tab wraps around to the first.
    QTest::keyClick(child<QWidget>(&dialog, u"chkLoggingOn"_s), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(dialog.currentTabKey(), u"allgemein"_s);

    // The dialog keeps one size whatever tab it shows.
    QList<QSize> sizes;
    for (const QString& tab : {u"allgemein"_s, u"experteneinstellungen"_s, u"encryption"_s, u"protokollierung "_s}) {
        dialog.selectTab(tab);
        // Processing events lets the layout settle before the size is read.
        QCoreApplication::processEvents();
        sizes << dialog.size();
    }
    // Compares against a list that repeats the first size once for each tab.
    QCOMPARE(sizes, QList<QSize>(sizes.size(), sizes.first()));
}

void TestOptionDialogs::behaviourInvertedBox_data()
{
    QTest::addColumn<int>("stored"); // -1: absent
    QTest::addColumn<bool>("ticked");
    // Absent or 0 shows the box ticked and any other value unticked, so the box shows the inverse
    // of the stored value.
    QTest::addRow("absent") << -1 << true;
    QTest::addRow("0") << 0 << true;
    QTest::addRow("1") << 1 << false;
    QTest::addRow("5") << 5 << false;
}

void TestOptionDialogs::behaviourInvertedBox()
{
    QFETCH(int, stored);
    QFETCH(bool, ticked);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    if (stored >= 0)
        setDword(ctx, u"ShowMsgWindowOnlyAtWorseMessages"_s, stored);
    BehaviourDialog dialog(ctx, nullptr);
    dialog.show();
    auto* box = child<QCheckBox>(&dialog, u"chkShowMessage"_s);
    QCOMPARE(box->isChecked(), ticked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2)); // on the indicator
    click(&dialog, u"cmdOK"_s);
    // One click flips the box, so a ticked box stores 1 and an unticked one 0. OK also writes
    // EjectDriveCD=1 and TapeHWCompression=0 even though they were never set.
    QCOMPARE(dword(ctx, u"ShowMsgWindowOnlyAtWorseMessages"_s), ticked ? 1 : 0);
    QCOMPARE(dword(ctx, u"EjectDriveCD"_s), 1);
    QCOMPARE(dword(ctx, u"TapeHWCompression"_s), 0);
}

void TestOptionDialogs::behaviourReset()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    setDword(ctx, u"EjectDriveTape"_s, 0);
    setDword(ctx, u"TapeHWCompression"_s, 1);
    BehaviourDialog dialog(ctx, nullptr);
    dialog.show();
    auto* eject = child<QCheckBox>(&dialog, u"chkEjectTape"_s);
    auto* compression = child<QCheckBox>(&dialog, u"chkTapeHWCompression"_s);

    env.ui.queueAnswer(vb::Cancel);
    // Reset asks first; answering Cancel changes neither the boxes nor the settings.
    click(&dialog, u"cmdReset"_s);
    QVERIFY(!eject->isChecked());
    QCOMPARE(dword(ctx, u"TapeHWCompression"_s), 1);

    env.ui.queueAnswer(vb::OK);
    click(&dialog, u"cmdReset"_s);
    // Each reset shows one box, and no box follows the confirmed one.
    QCOMPARE(env.ui.boxes.size(), 2);
    QCOMPARE(env.ui.boxes.last().title, u"Warnung!"_s);
    QVERIFY(dialog.isVisible());
    QVERIFY(eject->isChecked());
    QVERIFY(!compression->isChecked());
    // The confirmed reset restores the default box states, deletes TapeHWCompression from the
    // settings at once, and keeps the dialog open.
    QCOMPARE(dword(ctx, u"TapeHWCompression"_s), -1);
}

QTEST_MAIN(TestOptionDialogs)
#include "tst_optiondialogs.moc"
