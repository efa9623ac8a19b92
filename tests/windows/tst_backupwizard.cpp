// The backup wizard and the job chooser driven through their real windows; the jobs they save are run by the
// real engine.
#include "FakeMedia.h"
#include "ForwardingUi.h"
#include "ModalDriver.h"
#include "NoSession.h"
#include "RunFixture.h"
#include "engine/ItemPathRules.h"
#include "platform/AppFolders.h"
#include "platform/DesktopLauncher.h"
#include "restore/LocalBackupSource.h"
#include "restore/PasswordCandidates.h"
#include "restore/RestoreRun.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "store/EncryptionPassword.h"
#include "store/Translator.h"
#include "store/ui/TranslateForm.h"
#include "util/SafeFileName.h"
#include "windows/BackupWizardRules.h"
#include "windows/ui/BackupOptionsDialog.h"
#include "windows/ui/BackupWizard.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/JobChooserDialog.h"
#include "windows/ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace runfixture;
using Page = BackupWizard::Page;

namespace {
template <typename Widget> Widget* control(QWidget& window, const QString& name)
{
    auto* widget = window.findChild<Widget*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

void next(BackupWizard& wizard)
{
    control<QPushButton>(wizard, u"cmdWeiter"_s)->click();
}

// Clears the box by selecting all and pressing Backspace, then sends each character as its own key
// event, so the box changes the way it does when someone types rather than through setText. An
// empty text only clears the box, which is how blank names are entered below.
void typeInto(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// "&Hinzufügen" > "&Ordner..." with folder chosen in the folder dialog.
void addFolder(BackupWizard& wizard, const QString& folder)
{
    // The handler is registered before the action is triggered, because the trigger opens the
    // folder dialog and only returns once that dialog has closed. It writes the folder into the
    // dialog's fileNameEdit and accepts, standing in for someone choosing it.
    onNextModal(u"dlgChooseFolder"_s, [folder](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(folder);
        dialog->accept();
    });
    control<QAction>(wizard, u"mnuOrdner"_s)->trigger();
}

// From the item page through the destination and options pages to the name page.
void toNamePage(BackupWizard& wizard, const QString& destination, bool encrypt = false)
{
    // Expects to start on the item page. Each press of cmdWeiter is followed by a page check, so a
    // refusal on any step fails at that step and not later.
    next(wizard);
    QCOMPARE(wizard.page(), Page::Destination);
    QVERIFY(control<QRadioButton>(wizard, u"optWohin1"_s)->isChecked()); // a new job: local
    next(wizard);
    QCOMPARE(wizard.page(), Page::Folder);
    // The destination is typed before leaving the Folder page, because the wizard checks it on the
    // step that follows. The overlap test relies on this as well.
    typeInto(control<QLineEdit>(wizard, u"txtStep4Zielverzeichnis"_s), destination);
    next(wizard);
    QCOMPARE(wizard.page(), Page::Options);
    // Set explicitly in both directions, so the wizard's default does not matter. When it is true,
    // the next step can ask for a password, and the caller has to handle that.
    control<QCheckBox>(wizard, u"chkEncryptFiles"_s)->setChecked(encrypt);
    next(wizard);
    QCOMPARE(wizard.page(), Page::Name);
}

// Names a job and saves it (the step to the last page).
void saveAs(BackupWizard& wizard, const QString& name)
{
    // Saving happens on the step from the Name page. A refused name keeps the wizard on
    // Page::Name, which callers check through wizard.page().
    typeInto(control<QLineEdit>(wizard, u"txtBackupName"_s), name);
    next(wizard);
}

// A file in the default job folder.
QString writeJobFolderFile(AppContext& ctx, const QString& name, const QByteArray& content)
{
    // The file name is appended directly to defaultJobFolder, which is treated as ending in a
    // separator, as everywhere else in this file. The folder is created first because a fresh
    // environment may not have it yet.
    const QString folder = defaultJobFolder(ctx);
    QDir().mkpath(folder);
    QFile file(folder + name);
    // A short write aborts the whole run, because every caller compares against the exact content
    // written here.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// Runs a job file through the engine, as "&Backup gleich jetzt durchführen" does.
struct RunNow {
    Fixture& f;
    QString ranJob;
    // The job is recorded before it runs, so ranJob is set even when the run's exit code check
    // fails and returns early.
    void operator()(const QString& jobFile)
    {
        ranJob = jobFile;
        QCOMPARE(f.run(jobFile), 0);
    }
};

// Every file below folder with its content.
QByteArray allContent(const QString& folder)
{
    QByteArray content;
    // Files are joined without separators in the order filesBelow returns them. This is only good
    // for searching, as in checking that no plain text ended up in an encrypted destination.
    for (const QString& file : filesBelow(folder))
        content += TestEnv::readFile(folder + u'/' + file);
    return content;
}

// The UI port of the program for the password: the options dialog on its encryption tab.
class OptionsPasswordUi final : public ForwardingUi {
public:
    // Every call goes to the inner scripted UI except askEncryptionPassword, which opens the real
    // options dialog.
    OptionsPasswordUi(ScriptedUi& inner) : ForwardingUi(inner) {}
    // Stays null until it is set after construction, because the AppContext is built from this UI
    // and cannot exist when the UI is made. askEncryptionPassword must not be reached before then.
    AppContext* ctx = nullptr;
    int askEncryptionPassword() override { return BackupOptionsDialog::askFilePassword(*ctx, nullptr); }
};

// Access keys that two visible captioned controls of the window share.
QStringList sharedAccessKeys(QWidget& window)
{
    // Maps a lowercased access key to the last caption seen with it. A third caption with the same
    // key is therefore reported against the second one.
    QHash<QChar, QString> owners;
    QStringList shared;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Only controls visible within the window count. Controls on pages the wizard is not
        // showing cannot clash with the current page.
        if (!widget->isVisibleTo(&window))
            continue;
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        const qsizetype amp = caption.indexOf(u'&');
        // Only the first '&' of a caption is read. A caption without one, or ending in one, has no
        // access key. For example, "&Ordner..." gives 'o'.
        if (amp < 0 || amp + 1 >= caption.size())
            continue;
        const QChar key = caption[amp + 1].toLower();
        if (owners.contains(key))
            shared << owners[key] + u" / "_s + caption;
        owners.insert(key, caption);
    }
    return shared;
}
} // namespace

class TestBackupWizard : public QObject {
    Q_OBJECT

private slots:
    void localJobIsSavedAndRuns();
    void encryptedJobAsksForThePasswordAndRestoresWithIt();
    void endChoicesMakeALauncherAndOpenTheScheduleEditor();
    void openedJobGivesNameAndDestination();
    void badNamesAreRefused();
    void existingNameIsReplacedOnlyAfterYes();
    void jobFromElsewhereDoesNotReplaceAJobOfItsName();
    void overlappingDestinationIsRefused_data();
    void overlappingDestinationIsRefused();
    void stickDestinationFollowsItsLabel();
    void removingTheLastItemStartsANewJob();
    void generationVariable_data();
    void generationVariable();
    void chooserOpensAndDeletes();
    void easyModeButtonOpensTheWizard();
    void accessKeysAreUniqueInGermanAndEnglish();
};

void TestBackupWizard::localJobIsSavedAndRuns()
{
    Fixture f;
    RunNow runNow{f, {}};
    // std::ref makes the wizard call this RunNow object and not a copy. Without it, ranJob would
    // be set on the copy and would stay empty here.
    BackupWizard wizard(f.ctx(), std::ref(runNow));
    wizard.show();
    // An empty item list keeps cmdWeiter disabled, so the wizard cannot leave the first page.
    QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled()); // nothing to back up yet
    addFolder(wizard, f.src);
    // The tree shows the folder through QDir::cleanPath, which drops a trailing separator, not in
    // the form that was typed in the dialog.
    QCOMPARE(control<QTreeWidget>(wizard, u"lvwMain"_s)->topLevelItem(0)->text(0), QDir::cleanPath(f.src));

    next(wizard);
    // Destinations without their function yet cannot be chosen, and say why.
    for (const QString& name : {u"optWohin3"_s, u"optWohin4"_s, u"optWohin6"_s}) {
        auto* option = control<QRadioButton>(wizard, name);
        QVERIFY2(!option->isEnabled() && !option->toolTip().isEmpty(), qPrintable(name));
    }
    // This option is hidden entirely, not shown disabled with a reason like the three above.
    QVERIFY(!control<QRadioButton>(wizard, u"optWohin5"_s)->isVisibleTo(&wizard));
    // End and Home choose the last and first destination that can be chosen.
    auto* local = control<QRadioButton>(wizard, u"optWohin1"_s);
    wizard.activateWindow(); // shortcuts reach the active window only
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    // optWohin3, 4 and 6 are disabled and optWohin5 is hidden, so End from optWohin1 lands on
    // optWohin2, the last one that can be chosen.
    QTest::keyClick(local, Qt::Key_End);
    QVERIFY(control<QRadioButton>(wizard, u"optWohin2"_s)->isChecked());
    // Home goes to whatever now has focus, because End moved the focus onto optWohin2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QVERIFY(local->isChecked());
    // Goes back to the item page, because toNamePage starts there and expects its first step to
    // reach Page::Destination.
    control<QPushButton>(wizard, u"cmdZurueck"_s)->click();
    toNamePage(wizard, f.dst);

    // A name with characters no file name holds: their fullwidth forms in the job folder.
    const QString name = u"Fotos: 2024/Urlaub"_s;
    saveAs(wizard, name);
    QCOMPARE(wizard.page(), Page::Done);
    QCOMPARE(wizard.windowTitle(), u"Datensicherung einrichten - "_s + name);
    // The ':' and the '/' are stored as U+FF1A and U+FF0F. The window title keeps the name as
    // typed.
    const QString jobFile = defaultJobFolder(f.ctx()) + u"Fotos\uFF1A 2024\uFF0FUrlaub.qvb"_s;
    QVERIFY(QFileInfo(jobFile).isFile());
    // Saving also makes the saved file the context's current job.
    QCOMPARE(f.ctx().job.fileName, jobFile);

    // An automatic backup excludes the run now.
    auto* startNow = control<QCheckBox>(wizard, u"chkStartBackupNow"_s);
    auto* autoBackup = control<QCheckBox>(wizard, u"chkSetupAutoBackup"_s);
    startNow->setChecked(true);
    autoBackup->setChecked(true);
    // Checking the automatic backup both clears start now and disables it.
    QVERIFY(!startNow->isChecked() && !startNow->isEnabled());
    autoBackup->setChecked(false);
    // With the automatic backup off again, start now is checked, so finishing hands the saved job
    // to runNow.
    startNow->setChecked(true);
    next(wizard); // "&Fertigstellen"
    QVERIFY(!wizard.isVisible());
    QCOMPARE(runNow.ranJob, jobFile);
    // The nested file proves that the run took the whole source tree, not just the top folder.
    QCOMPARE(TestEnv::readFile(f.mirrored(u"a.txt"_s)), QByteArray("Alpha"));
    QCOMPARE(TestEnv::readFile(f.mirrored(u"Docs/Deep/c.dat"_s)), QByteArray("Charlie.."));
    // A successful save and run raises no message box at all.
    QCOMPARE(f.env.ui.boxes.size(), 0);
}

void TestBackupWizard::encryptedJobAsksForThePasswordAndRestoresWithIt()
{
    Fixture f;
    OptionsPasswordUi ui(f.env.ui);
    // A separate context is built on OptionsPasswordUi, so the wizard's password request reaches
    // the real options dialog instead of the scripted answers.
    AppContext ctx(ui, f.env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    ui.ctx = &ctx;
    loadBackupSet(ctx, QString(), true, true, QString());
    BackupWizard wizard(ctx, {});
    wizard.show();
    addFolder(wizard, f.src);
    // The two steps lead from the item page to the Folder page, because the local destination is
    // already chosen for a new job.
    next(wizard);
    next(wizard);
    typeInto(control<QLineEdit>(wizard, u"txtStep4Zielverzeichnis"_s), f.dst);
    next(wizard);
    control<QCheckBox>(wizard, u"chkEncryptFiles"_s)->setChecked(true);

    // No password stored: the options dialog asks; cancelled, the page stays.
    onNextModal(u"backupOptionsDialog"_s,
                [](QDialog* dialog) { control<QPushButton>(*dialog, u"cmdCancel"_s)->click(); });
    // The password dialog was cancelled, so the step is refused and the wizard stays on the
    // options page.
    next(wizard);
    QCOMPARE(wizard.page(), Page::Options);
    onNextModal(u"backupOptionsDialog"_s, [](QDialog* dialog) {
        typeInto(control<QLineEdit>(*dialog, u"txtPasswort"_s), u"Schlüssel"_s);
        // The same text goes into both boxes, so the confirmation matches and OK stores the
        // password.
        typeInto(control<QLineEdit>(*dialog, u"txtPasswortBestaetigung"_s), u"Schlüssel"_s);
        control<QPushButton>(*dialog, u"cmdOK"_s)->click();
    });
    next(wizard);
    QCOMPARE(wizard.page(), Page::Name);
    // The password is now in the registry, where the run and the restore read it.
    QCOMPARE(EncryptionPassword::read(ctx.registry), u"Schlüssel"_s);
    saveAs(wizard, u"Geheim"_s);
    QCOMPARE(wizard.page(), Page::Done);
    // The wizard has no run-now callback here, so finishing runs nothing. The saved job is run by
    // hand below.
    next(wizard);

    // The saved job, run by the engine: nothing readable as plain text in the destination.
    BackupRun run(ctx, f.printer, f.mailer);
    // Runs the job file saved by the wizard, not the in-memory job.
    run.makeBackupNow(defaultJobFolder(ctx) + u"Geheim.qvb"_s);
    QCOMPARE(run.exitCode(), 0);
    const QByteArray stored = allContent(f.dst);
    QVERIFY(!stored.isEmpty());
    // None of the three source contents may appear in any destination file in plain text.
    for (const QByteArray plain : {"Alpha", "Bravo!", "Charlie.."})
        QVERIFY2(!stored.contains(plain), plain.constData());

    // Restored with the program's password, the files come back as they were.
    LocalBackupSource source(f.dst + u"ROOT$"_s + f.src);
    // No candidates are given, so decryption depends on the password the context already holds.
    PasswordCandidates passwords;
    const QString target = f.env.path(u"target"_s);
    RestoreRun restore(ctx, source, passwords, {std::nullopt, target, OverwriteRule::Always});
    // An empty folder name is passed. The checks below expect the whole tree, Docs/Deep included,
    // under target.
    restore.restoreFolder(QString());
    QCOMPARE(restore.report().failed, QStringList());
    QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), QByteArray("Alpha"));
    QCOMPARE(TestEnv::readFile(target + u"/Docs/Deep/c.dat"_s), QByteArray("Charlie.."));
}

void TestBackupWizard::endChoicesMakeALauncherAndOpenTheScheduleEditor()
{
    Fixture f;
    // The automatic backup file is located first, as the program does at its start, before the
    // schedule editor is opened.
    locateAutoBackupFile(f.ctx());
    RunNow runNow{f, {}};
    BackupWizard wizard(f.ctx(), std::ref(runNow));
    wizard.show();
    addFolder(wizard, f.src);
    toNamePage(wizard, f.dst);
    saveAs(wizard, u"Büro"_s);
    const QString jobFile = defaultJobFolder(f.ctx()) + u"Büro.qvb"_s;
    control<QCheckBox>(wizard, u"chkCreateDesktopIcon"_s)->setChecked(true);
    // With the automatic backup chosen, finishing opens the schedule editor instead of running the
    // job.
    control<QCheckBox>(wizard, u"chkSetupAutoBackup"_s)->setChecked(true);
    QString scheduledJob;
    onNextModal(u"scheduleEditorDialog"_s, [&](QDialog* dialog) {
        scheduledJob = control<QLineEdit>(*dialog, u"txtNewBackupPath"_s)->text();
        // Rejecting the editor still lets the wizard close, as the checks below expect.
        dialog->reject();
    });
    next(wizard);
    // The editor is given the job's name, not its file path.
    QCOMPARE(scheduledJob, u"Büro"_s); // a new definition for the saved job
    QVERIFY(!wizard.isVisible());
    QCOMPARE(runNow.ranJob, QString()); // not run at once

    QByteArray launchers;
    const QString desktop = DesktopLauncher::desktopFolder();
    // Every file on the desktop is read and the contents are joined, so the launcher is found
    // whatever its file name is.
    for (const QString& name : QDir(desktop).entryList(QDir::Files))
        launchers += TestEnv::readFile(desktop + u'/' + name);
    // The launcher has to carry both the job file's path and "/start".
    QVERIFY2(launchers.contains(jobFile.toUtf8()) && launchers.contains("/start"), launchers.constData());
}

void TestBackupWizard::openedJobGivesNameAndDestination()
{
    Fixture f;
    f.addSourceItem();
    QDir().mkpath(defaultJobFolder(f.ctx()));
    const QString jobFile = defaultJobFolder(f.ctx()) + u"Fotos\uFF1A Alt.qvb"_s;
    // The job, with one source item, is saved under a name containing a fullwidth colon.
    QVERIFY(saveBackupSet(f.ctx(), jobFile));
    // The context is then moved off the saved file. The empty name box checked next confirms this.
    QVERIFY(loadBackupSet(f.ctx(), QString(), true, true, QString()));

    BackupWizard wizard(f.ctx(), {});
    wizard.show();
    QCOMPARE(control<QLineEdit>(wizard, u"txtBackupName"_s)->text(), QString());
    f.env.ui.queueFile(jobFile);
    control<QPushButton>(wizard, u"cmdLoadJob"_s)->click();
    // The file dialog for opening a job starts in the default job folder.
    QCOMPARE(f.env.ui.chooserFolders, QStringList{defaultJobFolder(f.ctx())});
    // The file name's U+FF1A shows up as ':' in the name box, the reverse of the mapping used when
    // saving.
    QCOMPARE(control<QLineEdit>(wizard, u"txtBackupName"_s)->text(), u"Fotos: Alt"_s);
    QCOMPARE(control<QLineEdit>(wizard, u"txtStep4Zielverzeichnis"_s)->text(), f.dst);
    QCOMPARE(wizard.windowTitle(), u"Datensicherung einrichten - Fotos: Alt"_s);

    // An item opened in the item editor: the wizard decides its destination, the box is not offered.
    bool destinationShown = true;
    QString caption;
    onNextModal(u"itemEditorDialog"_s, [&](QDialog* dialog) {
        destinationShown = control<QLineEdit>(*dialog, u"txtFields1"_s)->isVisibleTo(dialog);
        caption = dialog->windowTitle();
        control<QPushButton>(*dialog, u"cmdClose"_s)->click();
    });
    auto* list = control<QTreeWidget>(wizard, u"lvwMain"_s);
    // The signal is emitted directly, so no mouse position on the row is needed.
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    QCOMPARE(caption, u"Element bearbeiten"_s);
    QVERIFY(!destinationShown);

    // Saved again under its own name: no question, the same file.
    toNamePage(wizard, f.dst);
    // The name box still holds the opened job's name, so this step saves to the same file without
    // asking anything.
    next(wizard);
    QCOMPARE(wizard.page(), Page::Done);
    QCOMPARE(f.ctx().job.fileName, jobFile);
    QCOMPARE(f.env.ui.boxes.size(), 0);

    // A job that cannot be opened is reported and leaves a new empty job, which the wizard shows.
    for (int n = 0; n < 5; ++n) // from the last page back to the first
        control<QPushButton>(wizard, u"cmdZurueck"_s)->click();
    QCOMPARE(wizard.page(), Page::Items);
    f.env.ui.queueFile(defaultJobFolder(f.ctx()) + u"Fehlt.qvb"_s);
    // The only answer queued is OK, for the box that reports the missing file.
    f.env.ui.queueAnswer(vb::OK);
    control<QPushButton>(wizard, u"cmdLoadJob"_s)->click();
    QCOMPARE(f.env.ui.boxes.size(), 1);
    // After the failed open, the wizard shows a new empty job: no items, no name, and cmdWeiter
    // disabled.
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(control<QLineEdit>(wizard, u"txtBackupName"_s)->text(), QString());
    QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled());
}

void TestBackupWizard::badNamesAreRefused()
{
    Fixture f;
    BackupWizard wizard(f.ctx(), {});
    wizard.show();
    addFolder(wizard, f.src);
    toNamePage(wizard, f.dst);
    auto* nextButton = control<QPushButton>(wizard, u"cmdWeiter"_s);

    // Empty or blank: nothing to save.
    for (const QString& blank : {QString(), u"   "_s}) {
        typeInto(control<QLineEdit>(wizard, u"txtBackupName"_s), blank);
        QVERIFY(!nextButton->isEnabled());
    }
    // Too long for a file name once ".qvb", the fullwidth forms (3 bytes each) and the save's temporary name
    // (10 bytes more) are counted.
    f.env.ui.queueAnswer(vb::OK);
    // 81 colons become 81 three-byte fullwidth characters: 243 + 4 for ".qvb" + 10 = 257 bytes. 80
    // colons give 240 + 4 + 10 = 254. The 255-byte file name limit falls between the two.
    saveAs(wizard, QString(81, u':'));
    QCOMPARE(wizard.page(), Page::Name);
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QVERIFY2(f.env.ui.boxes[0].text.contains(u"zu lang"_s), qPrintable(f.env.ui.boxes[0].text));
    // The refused name leaves no file, temporary or final, in the job folder.
    QCOMPARE(QDir(defaultJobFolder(f.ctx())).entryList(QDir::Files), QStringList());
    // Just short enough: saved.
    saveAs(wizard, QString(80, u':'));
    QCOMPARE(wizard.page(), Page::Done);
}

void TestBackupWizard::existingNameIsReplacedOnlyAfterYes()
{
    Fixture f;
    locateAutoBackupFile(f.ctx()); // as the program does at its start
    // The existing file holds text that is not a job, so any overwrite shows up when its content
    // is read back.
    const QString jobFile = writeJobFolderFile(f.ctx(), u"Haus.qvb"_s, "other job");
    BackupWizard wizard(f.ctx(), {});
    wizard.show();
    addFolder(wizard, f.src);
    toNamePage(wizard, f.dst);

    // Answering No to the overwrite question keeps the wizard on the Name page and leaves the old
    // file untouched.
    f.env.ui.queueAnswer(vb::No);
    saveAs(wizard, u"Haus"_s);
    QCOMPARE(wizard.page(), Page::Name);
    QCOMPARE(f.env.ui.boxes.last().text, u"Ein Backup-Auftrag mit diesem Namen existiert bereits! Überschreiben?"_s);
    QCOMPARE(TestEnv::readFile(jobFile), QByteArray("other job"));

    f.env.ui.queueAnswer(vb::Yes);
    // The name is still in the box, so a second step asks again. This time Yes replaces the file.
    next(wizard);
    QCOMPARE(wizard.page(), Page::Done);
    // Running the file backs up the source, which shows the file now holds this job.
    QCOMPARE(f.run(jobFile), 0); // the file is now this job
    QCOMPARE(TestEnv::readFile(f.mirrored(u"a.txt"_s)), QByteArray("Alpha"));

    // Renamed back on the name page: the question whether to rename; yes leaves only the new file.
    control<QPushButton>(wizard, u"cmdZurueck"_s)->click();
    // This Yes answers the rename question. The old Haus.qvb is removed and only Garten.qvb is
    // left.
    f.env.ui.queueAnswer(vb::Yes);
    saveAs(wizard, u"Garten"_s);
    QCOMPARE(wizard.page(), Page::Done);
    QCOMPARE(QDir(defaultJobFolder(f.ctx())).entryList(QDir::Files), QStringList{u"Garten.qvb"_s});
    QCOMPARE(f.env.ui.boxes.last().text, u"Möchten Sie den bestehenden Auftrag umbenennen? Drücken Sie Nein, um einen "
                                         u"neuen Auftrag anzulegen."_s);
}

void TestBackupWizard::jobFromElsewhereDoesNotReplaceAJobOfItsName()
{
    Fixture f;
    const QString jobFile = writeJobFolderFile(f.ctx(), u"Haus.qvb"_s, "other job");
    f.addSourceItem();
    QDir().mkpath(f.env.path(u"elsewhere"_s));
    // Saving the job elsewhere makes that file the current job, so the wizard opens on its item
    // and its name.
    QVERIFY(saveBackupSet(f.ctx(), f.env.path(u"elsewhere/Haus.qvb"_s)));
    BackupWizard wizard(f.ctx(), {});
    wizard.show();
    toNamePage(wizard, f.dst);
    QCOMPARE(control<QLineEdit>(wizard, u"txtBackupName"_s)->text(), u"Haus"_s); // not typed, but the same file
    // The question comes even though the name was not typed, because the file in the job folder is
    // not the current job's file. No keeps both files.
    f.env.ui.queueAnswer(vb::No);
    next(wizard);
    QCOMPARE(wizard.page(), Page::Name);
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QCOMPARE(TestEnv::readFile(jobFile), QByteArray("other job"));
}

void TestBackupWizard::overlappingDestinationIsRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::newRow("destination inside the source") << u"src"_s << u"src/Backup"_s;
    QTest::newRow("source inside the destination") << u"src/Docs"_s << u"src"_s;
    // With the trailing separator, the destination names the source folder itself.
    QTest::newRow("the same folder") << u"src"_s << u"src/"_s;
}

void TestBackupWizard::overlappingDestinationIsRefused()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    Fixture f;
    BackupWizard wizard(f.ctx(), {});
    wizard.show();
    addFolder(wizard, f.env.path(source));
    next(wizard);
    next(wizard);
    // The OK answers the box that refuses the overlapping destination.
    f.env.ui.queueAnswer(vb::OK);
    typeInto(control<QLineEdit>(wizard, u"txtStep4Zielverzeichnis"_s), f.env.path(destination));
    next(wizard);
    QCOMPARE(wizard.page(), Page::Folder);
    QCOMPARE(f.env.ui.boxes.size(), 1);
    // The source is compared in its QDir::cleanPath form and the destination as it was typed.
    QCOMPARE(f.env.ui.boxes[0].text,
             overlapProblem(f.ctx(), QDir::cleanPath(f.env.path(source)), f.env.path(destination)));
}

void TestBackupWizard::stickDestinationFollowsItsLabel()
{
    Fixture f;
    FakeMedia media(f.env);
    // The fake media give this device the label USB.
    media.writer->labels[u"/dev/sdz1"_s] = u"USB"_s;
    BackupWizard wizard(f.ctx(), {});
    wizard.show();
    addFolder(wizard, f.src);
    next(wizard);
    next(wizard);
    auto* folder = control<QLineEdit>(wizard, u"txtStep4Zielverzeichnis"_s);
    typeInto(folder, media.folder(u"stick"_s) + u"/Sicherung"_s);
    control<QCheckBox>(wizard, u"chkGenerationBackup"_s)->setChecked(true);
    // The label question is answered with cmdFinishWriting before the step that asks it.
    onNextModal(u"driveLabelQuestionDialog"_s,
                [](QDialog* dialog) { control<QAbstractButton>(*dialog, u"cmdFinishWriting"_s)->click(); });
    next(wizard);
    QCOMPARE(wizard.page(), Page::Options);
    const QString expected = u"[USB]/Sicherung/[generationalbackup]"_s;
    // Leaving the Folder page rewrites the box. The media folder is replaced by the label in
    // brackets, and the generation variable is appended.
    QCOMPARE(folder->text(), expected);
    next(wizard);
    saveAs(wizard, u"Stick"_s);
    QCOMPARE(wizard.page(), Page::Done);
    const QList<JobItem> items = JobItems::readItems(f.table());
    QCOMPARE(items.size(), 1);
    // The saved item keeps the labelled form with the variable, not the media path.
    QCOMPARE(items[0].backupTo, expected);
    QVERIFY(items[0].checked);
}

void TestBackupWizard::removingTheLastItemStartsANewJob()
{
    Fixture f;
    f.addSourceItem();
    QDir().mkpath(defaultJobFolder(f.ctx()));
    QVERIFY(saveBackupSet(f.ctx(), defaultJobFolder(f.ctx()) + u"Alt.qvb"_s));
    BackupWizard wizard(f.ctx(), {});
    wizard.show();
    // The job just saved is the current one, so the wizard opens on its name and destination.
    QCOMPARE(control<QLineEdit>(wizard, u"txtBackupName"_s)->text(), u"Alt"_s);
    QCOMPARE(control<QLineEdit>(wizard, u"txtStep4Zielverzeichnis"_s)->text(), f.dst);
    // This No answers the question about saving changes, so the removal is not written to Alt.qvb.
    f.env.ui.queueAnswer(vb::No); // the removal is not saved into the job
    control<QPushButton>(wizard, u"cmdDelete"_s)->click();
    QCOMPARE(f.env.ui.boxes.last().text, u"Möchten Sie die Änderungen am aktuellen Auftrag speichern?"_s);
    // Removing the last item leaves a new job with no file name.
    QCOMPARE(f.ctx().job.fileName, QString()); // a new job
    QCOMPARE(control<QLineEdit>(wizard, u"txtBackupName"_s)->text(), QString());
    QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled());
    // The file is read back, which shows that the removed item is still in the saved job.
    QVERIFY(loadBackupSet(f.ctx(), defaultJobFolder(f.ctx()) + u"Alt.qvb"_s, false, false, QString()));
    QCOMPARE(JobItems::readItems(f.table()).size(), 1); // the saved job keeps its item
}

void TestBackupWizard::generationVariable_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("expected");
    QTest::newRow("folder") << u"/media/a/Sicherung"_s << u"/media/a/Sicherung/[generationalbackup]"_s;
    // A trailing '/' is not doubled before the variable.
    QTest::newRow("folder with /") << u"/media/a/Sicherung/"_s << u"/media/a/Sicherung/[generationalbackup]"_s;
    // After a label path, trailing blanks are dropped and the variable is appended with no
    // separator.
    QTest::newRow("label") << u"[USB]/Sicherung  "_s << u"[USB]/Sicherung[generationalbackup]"_s;
    // A variable already present in any letter case is left as it is and is not added again.
    QTest::newRow("already") << u"/b/[GenerationalBackup]"_s << u"/b/[GenerationalBackup]"_s;
}

void TestBackupWizard::generationVariable()
{
    QFETCH(QString, box);
    QFETCH(QString, expected);
    QCOMPARE(BackupWizardRules::withGenerationBackup(box), expected);
    // The variable is removed without regard to letter case, as in the "already" row.
    QCOMPARE(BackupWizardRules::withoutGenerationBackup(expected),
             expected.remove(u"[generationalbackup]"_s, Qt::CaseInsensitive));
}

void TestBackupWizard::chooserOpensAndDeletes()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    const QString folder = defaultJobFolder(ctx);
    const QString haus = writeJobFolderFile(ctx, u"Haus.qvb"_s, "h");
    // A file that is not a job is written next to the job, to see how the list shows it.
    writeJobFolderFile(ctx, u"Notiz.txt"_s, "n");

    // Open: the chosen name as the job's path; other files are listed with their extension.
    QString listed;
    onNextModal(u"jobChooserDialog"_s, [&](QDialog* dialog) {
        auto* list = control<QListWidget>(*dialog, u"lstTasks"_s);
        for (int n = 0; n < list->count(); ++n)
            listed += list->item(n)->text() + u';';
        // The test expects cmdEdit to be disabled when the chooser is opened with false as its
        // last argument.
        QVERIFY(!control<QPushButton>(*dialog, u"cmdEdit"_s)->isEnabled());
        control<QPushButton>(*dialog, u"cmdLoad"_s)->click();
    });
    QCOMPARE(JobChooserDialog::choose(ctx, nullptr, folder, false), haus);
    QCOMPARE(listed, u"Haus;Notiz.txt;"_s);

    // "&Anderer...": a job file elsewhere; a cancelled file dialog leaves the list open.
    const QString other = env.path(u"anderswo/Job.qvb"_s);
    // The first queued file is empty, which cancels the file dialog opened by cmdOther. The second
    // one chooses the other job.
    env.ui.queueFile(QString());
    env.ui.queueFile(other);
    bool openAfterCancel = false;
    onNextModal(u"jobChooserDialog"_s, [&](QDialog* dialog) {
        auto* button = control<QPushButton>(*dialog, u"cmdOther"_s);
        button->click();
        // After the cancelled file dialog, the chooser has to stay open for the second click.
        openAfterCancel = dialog->isVisible();
        button->click();
    });
    QCOMPARE(JobChooserDialog::choose(ctx, nullptr, folder, false), other);
    QVERIFY(openAfterCancel);
    QCOMPARE(env.ui.fileDialogs.last().initialFolder, folder);

    // Delete asks; "No" keeps the file, "Yes" removes it and its automatic backups; closing chooses nothing.
    locateAutoBackupFile(ctx);
    loadRecordset(ctx);
    ctx.autoBackups->addNew();
    // An automatic backup definition is tied to Haus.qvb through its file field, so deleting the
    // job has something to remove.
    ctx.autoBackups->setField(AutoBackupColumn::Id, 7);
    ctx.autoBackups->setField(AutoBackupColumn::File, haus);
    QVERIFY(saveAutoBackups(ctx, SaveBy::User));
    // The two answers serve the two delete clicks in order: No first, then Yes.
    env.ui.queueAnswer(vb::No);
    env.ui.queueAnswer(vb::Yes);
    onNextModal(u"jobChooserDialog"_s, [&](QDialog* dialog) {
        auto* list = control<QListWidget>(*dialog, u"lstTasks"_s);
        auto* remove = control<QPushButton>(*dialog, u"cmdDelete"_s);
        remove->click();
        QVERIFY(QFileInfo::exists(haus));
        remove->click();
        QVERIFY(!QFileInfo::exists(haus));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), u"Notiz.txt"_s);
        // Closing with cmdCancel makes choose return an empty string.
        control<QPushButton>(*dialog, u"cmdCancel"_s)->click();
    });
    QCOMPARE(JobChooserDialog::choose(ctx, nullptr, folder, true), QString());
    // Only the two delete confirmations appear; nothing else raises a box.
    QCOMPARE(env.ui.boxes.size(), 2);
    QCOMPARE(env.ui.boxes[0].text, u"Sind Sie sicher, dass Sie diesen Auftrag löschen möchten?"_s);
    // The definitions are reloaded from their file, which shows that the deletion also removed the
    // automatic backup for Haus.qvb.
    loadRecordset(ctx);
    QCOMPARE(ctx.autoBackups->recordCount(), 0);
}

void TestBackupWizard::easyModeButtonOpensTheWizard()
{
    Fixture f;
    f.addSourceItem();
    BackupRun run(f.ctx(), f.printer, f.mailer);
    NoSession session;
    MainWindow main(f.ctx(), run, session);
    main.showEasyMode();
    QWidget* owner = nullptr;
    int items = 0;
    onNextModal(u"backupWizard"_s, [&](QDialog* dialog) {
        // The wizard's parent has to be the easy mode window, not the main window.
        owner = dialog->parentWidget();
        items = control<QTreeWidget>(*dialog, u"lvwMain"_s)->topLevelItemCount();
        dialog->reject();
    });
    control<QPushButton>(*main.easyModeWindow(), u"cmdBackup"_s)->click();
    QCOMPARE(owner, main.easyModeWindow());
    QCOMPARE(items, 1); // the program's current job
    QVERIFY(f.env.ui.boxes.isEmpty());
}

void TestBackupWizard::accessKeysAreUniqueInGermanAndEnglish()
{
    // Each language gets a fresh fixture, so the translator setting never carries over into the
    // next pass.
    for (const QString& language : {u"origin.txt"_s, u"en.txt"_s}) {
        Fixture f;
        f.ctx().translator.setLanguage(language);
        f.addSourceItem();
        BackupWizard wizard(f.ctx(), {});
        wizard.show();
        const auto check = [&](const QString& where) {
            const QStringList shared = sharedAccessKeys(wizard);
            QVERIFY2(shared.isEmpty(), qPrintable(language + u' ' + where + u": "_s + shared.join(u", "_s)));
        };
        check(u"items"_s);
        next(wizard);
        check(u"destination"_s);
        next(wizard);
        // A destination is typed so that the Folder page lets the wizard go on to the options.
        typeInto(control<QLineEdit>(wizard, u"txtStep4Zielverzeichnis"_s), f.dst);
        check(u"folder"_s);
        next(wizard);
        check(u"options"_s);
        next(wizard);
        check(u"name"_s);
        saveAs(wizard, u"Tasten"_s);
        QCOMPARE(wizard.page(), Page::Done);
        check(u"done"_s);

        // The chooser is checked separately, because it is its own window with its own captions.
        JobChooserDialog chooser(f.ctx(), defaultJobFolder(f.ctx()), true);
        chooser.show();
        const QStringList shared = sharedAccessKeys(chooser);
        QVERIFY2(shared.isEmpty(), qPrintable(language + u" chooser: "_s + shared.join(u", "_s)));
        QCOMPARE(chooser.windowTitle(), language == u"en.txt"_s ? u"Open job"_s : u"Auftrag öffnen"_s);
    }
}

QTEST_MAIN(TestBackupWizard)
#include "tst_backupwizard.moc"
