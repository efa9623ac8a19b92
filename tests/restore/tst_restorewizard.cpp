// The restore wizard driven through its real pages over backups made by the real run.
#include "ForwardingUi.h"
#include "ModalDriver.h"
#include "NoSession.h"
#include "RunFixture.h"
#include "platform/AppFolders.h"
#include "restore/ui/FilePasswordDialog.h"
#include "restore/ui/RestoreWizard.h"
#include "store/EncryptionPassword.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>

using namespace runfixture;

namespace {
// T1 and T2 are the modification times of the two backed-up versions of a.txt; the test dates of
// 20 January fall between them, so a restore at such a date finds only the T1 version.
const QDateTime T1(QDate(2024, 1, 10), QTime(10, 0, 0));
const QDateTime T2(QDate(2024, 2, 10), QTime(10, 0, 0));
// The exact text of the question the wizard asks when a restored file already exists in the
// target; the tests count message boxes by comparing against it.
const QString ExistsQuestion = u"Mindestens eine Datei existiert bereits im Ziel-Verzeichnis. Möchten Sie die "
                               u"bereits existierenden Dateien überschreiben?"_s;

// Looks a child widget up by object name and ends the whole test process with qFatal when none is
// found, so a renamed control fails at once instead of being dereferenced as null.
template <typename Widget> Widget* control(QWidget& window, const QString& name)
{
    auto* widget = window.findChild<Widget*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// The same forward button leads to a different page depending on the current one, so callers check
// wizard.page() after pressing it.
void next(RestoreWizard& wizard)
{
    control<QPushButton>(wizard, u"cmdWeiter"_s)->click();
}

// From the first page to the tree of location.
void openTree(RestoreWizard& wizard, const QString& location)
{
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Location);
    // The location page takes the backup folder as plain text; the second press opens the file
    // tree read from that location.
    control<QLineEdit>(wizard, u"txtPfad"_s)->setText(location);
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Files);
}

// The tree item of a "/"-separated path, its folders opened on the way.
QTreeWidgetItem* treeItem(RestoreWizard& wizard, const QString& path)
{
    auto* tree = control<QTreeWidget>(wizard, u"tvwFiles"_s);
    QTreeWidgetItem* found = nullptr;
    // Walks the path one segment at a time, matching column 0 text exactly, first among top-level
    // items and then among the children of the item matched so far.
    for (const QString& part : path.split(u'/')) {
        // Every folder on the way is expanded before its children are searched, so it counts as
        // opened in the wizard; the first test relies on Docs being opened while Deep is ticked
        // without ever being opened.
        if (found)
            found->setExpanded(true);
        const int count = found ? found->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* match = nullptr;
        // The first item with a matching name wins; a later sibling with the same text is never
        // reached.
        for (int n = 0; n < count && !match; ++n) {
            QTreeWidgetItem* item = found ? found->child(n) : tree->topLevelItem(n);
            if (item->text(0) == part)
                match = item;
        }
        if (!match)
            qFatal("no tree item %s", qPrintable(path));
        found = match;
    }
    return found;
}

// Only the checkbox of the item itself is set; nothing is done to the folders above it.
void tick(RestoreWizard& wizard, const QString& path)
{
    treeItem(wizard, path)->setCheckState(0, Qt::Checked);
}

// From the tree through the date page (a date when given) to the restore into target and the end page.
void restoreInto(RestoreWizard& wizard, const QString& target, const std::optional<QDateTime>& date = std::nullopt)
{
    // The Options page is the date page: chkDatum switches the date on, while dtpDatum and dtpZeit
    // take the date and the time separately.
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Options);
    if (date) {
        control<QCheckBox>(wizard, u"chkDatum"_s)->setChecked(true);
        control<QDateEdit>(wizard, u"dtpDatum"_s)->setDate(date->date());
        control<QTimeEdit>(wizard, u"dtpZeit"_s)->setTime(date->time());
    }
    next(wizard);
    QCOMPARE(wizard.page(), RestoreWizard::Page::Target);
    // optZiel restores into a separate folder instead of the original place; the forward button
    // must still be disabled while the folder field is empty, which is checked before it is
    // filled.
    control<QRadioButton>(wizard, u"optZiel"_s)->setChecked(true);
    auto* folder = control<QLineEdit>(wizard, u"txtZiel"_s);
    QVERIFY(!control<QPushButton>(wizard, u"cmdWeiter"_s)->isEnabled()); // no folder yet
    folder->setText(target);
    // This last press runs the restore itself; any question it asks is answered from what the
    // caller queued on the scripted UI beforehand.
    next(wizard);
}

// The folder "v/" backed up with versions: a.txt "v1" at T1, then a.txt "v2" and the files made at T2.
QString backUpTwoVersions(Fixture& f, const QStringList& madeLater = {})
{
    // The source path ends in "/" because file names are appended to it directly, both here and by
    // callers.
    const QString source = f.env.path(u"v/"_s);
    f.addItem(source, f.dst, true, true);
    // The first version gets the known time T1; a run result other than 0 aborts the whole test.
    setModified(f.env.writeFile(u"v/a.txt"_s, "v1"), T1);
    if (f.run() != 0)
        qFatal("the first backup failed");
    // The second version of a.txt and every file in madeLater carry T2, so a date between T1 and
    // T2 sees v1 and none of the later files.
    setModified(f.env.writeFile(u"v/a.txt"_s, "v2"), T2);
    for (const QString& name : madeLater)
        setModified(f.env.writeFile(u"v/"_s + name, "made later"), T2);
    if (f.run() != 0)
        qFatal("the second backup failed");
    return source;
}

// An empty status text after a restore means the wizard reported nothing.
QString statusText(RestoreWizard& wizard)
{
    return control<QPlainTextEdit>(wizard, u"txtStatus"_s)->toPlainText();
}

// A UI port that presses the wizard's cancel button while the n-th copy is being restored.
class CancellingUi final : public ForwardingUi {
public:
    // setFileText is counted as one call per restored copy; on the cancelAtFile-th call the cancel
    // button is clicked from inside the running restore, so the cancel confirmation is asked
    // mid-run.
    CancellingUi(ScriptedUi& inner, int cancelAtFile) : ForwardingUi(inner), m_cancelAt(cancelAtFile) {}
    // Assigned after construction, since the wizard is built over a context that wraps this UI;
    // while it is null the click is skipped.
    RestoreWizard* wizard = nullptr;

    void setFileText(const QString& text) override
    {
        ForwardingUi::setFileText(text);
        // The counter is raised before the comparison, so cancelAtFile 2 clicks during the second
        // copy; after that the counter only grows past m_cancelAt and never clicks again.
        if (++m_files == m_cancelAt && wizard)
            control<QPushButton>(*wizard, u"cmdAbbrechen"_s)->click();
    }

private:
    int m_cancelAt;
    int m_files = 0;
};

// A UI port whose password question is the real password dialog over the wizard.
class PasswordDialogUi final : public ForwardingUi {
public:
    using ForwardingUi::ForwardingUi;
    // ctx and owner are filled in after the wizard exists; askFilePassword dereferences ctx
    // without a check, so it must be set before any restore asks for a password.
    AppContext* ctx = nullptr;
    QWidget* owner = nullptr;
    int asked = 0;

    FilePasswordAnswer askFilePassword(const QString& file, const QString& question) override
    {
        // Counts every question; one wrong answer followed by the right one gives 2.
        ++asked;
        return FilePasswordDialog::askFilePassword(*ctx, owner, file, question);
    }
};

// Types password into the password dialog and presses button.
void answerPassword(QDialog* dialog, const QString& password, const QString& button)
{
    control<QLineEdit>(*dialog, u"txtPasswort"_s)->setText(password);
    control<QPushButton>(*dialog, button)->click();
}

} // namespace

// Each slot builds its own Fixture, so no test sees the backups or answers of another.
class TestRestoreWizard : public QObject {
    Q_OBJECT

private slots:
    void tickedNodesComeBackIntoTheFolder();
    void dateRestoreGivesTheOlderVersion();
    void contentSearchHitIsRestored();
    void noForAllKeepsEveryExistingFile();
    void cancelStopsBeforeTheNextFile();
    void dateRestoreToTheOriginalPlaceAsksBeforeOverwriting();
    void encryptedCopyAsksForThePasswordUntilItFits();
    void menuAndEasyModeOpenTheWizard();
};

void TestRestoreWizard::tickedNodesComeBackIntoTheFolder()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);

    RestoreWizard wizard(f.ctx(), {});
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    tick(wizard, u"Docs/b.txt"_s); // a file in an opened folder that is not ticked: no folder above it
    tick(wizard, u"Docs/Deep"_s);  // a folder never opened: restored whole under its own name
    const QString target = f.env.path(u"neu/ziel"_s);
    // Answers the question whether the missing target folder should be created; "neu/ziel" does
    // not exist yet.
    f.env.ui.queueAnswer(vb::Yes); // "Das Verzeichnis existiert nicht. Soll es erstellt werden?"
    restoreInto(wizard, target);

    QCOMPARE(wizard.page(), RestoreWizard::Page::Done);
    QCOMPARE(statusText(wizard), QString());
    QCOMPARE(filesBelow(target), (QStringList{u"Deep/c.dat"_s, u"b.txt"_s}));
    QCOMPARE(TestEnv::readFile(target + u"/b.txt"_s), TestEnv::readFile(f.src + u"Docs/b.txt"_s));
    QCOMPARE(TestEnv::readFile(target + u"/Deep/c.dat"_s), TestEnv::readFile(f.src + u"Docs/Deep/c.dat"_s));
    // On the Done page the forward button closes the wizard, which is checked through its
    // visibility.
    next(wizard); // "Schliessen"
    QVERIFY(!wizard.isVisible());
}

void TestRestoreWizard::dateRestoreGivesTheOlderVersion()
{
    Fixture f;
    const QString source = backUpTwoVersions(f);

    // Two rounds: 20 January lies between T1 and T2 and must give v1, while no date must give the
    // newest, v2.
    for (const auto& [date, expected] : {std::pair{std::optional(QDateTime(QDate(2024, 1, 20), QTime(0, 0))), "v1"},
                                         std::pair{std::optional<QDateTime>(), "v2"}}) {
        RestoreWizard wizard(f.ctx(), {});
        wizard.show();
        // The versioned backup is opened at f.dst followed by the literal ROOT$ and the full
        // source path.
        openTree(wizard, f.dst + u"ROOT$"_s + source);
        tick(wizard, u"a.txt"_s);
        // Each round gets its own target so the first round's a.txt cannot meet the second restore
        // as an existing file.
        const QString target = f.env.path(date ? u"alt"_s : u"neu"_s);
        // Creating the target beforehand keeps the wizard from asking whether to create it, so no
        // answer has to be queued.
        QDir().mkpath(target);
        restoreInto(wizard, target, date);
        QCOMPARE(statusText(wizard), QString());
        QCOMPARE(filesBelow(target), QStringList{u"a.txt"_s});
        QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), QByteArray(expected));
    }
}

void TestRestoreWizard::contentSearchHitIsRestored()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);

    RestoreWizard wizard(f.ctx(), {});
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    // The handler is registered before the click because the search dialog runs modally and blocks
    // inside click() until the handler closes it.
    onNextModal(u"restoreSearchDialog"_s, [](QDialog* dialog) {
        control<QLineEdit>(*dialog, u"txtSuchen"_s)->setText(u"HARLIE"_s); // only in c.dat's content
        control<QCheckBox>(*dialog, u"chkInhalt"_s)->setChecked(true);
        control<QPushButton>(*dialog, u"cmdOK"_s)->click();
    });
    control<QPushButton>(wizard, u"cmdSuchen"_s)->click();
    auto* tree = control<QTreeWidget>(wizard, u"tvwFiles"_s);
    // After the search the tree holds only the hits: a single top-level c.dat, no longer under
    // Docs/Deep, which is why it is ticked by its bare name.
    QCOMPARE(tree->topLevelItemCount(), 1);
    tick(wizard, u"c.dat"_s);
    const QString target = f.env.path(u"ziel"_s);
    QDir().mkpath(target);
    restoreInto(wizard, target);

    QCOMPARE(filesBelow(target), QStringList{u"c.dat"_s});
    QCOMPARE(TestEnv::readFile(target + u"/c.dat"_s), TestEnv::readFile(f.src + u"Docs/Deep/c.dat"_s));
}

void TestRestoreWizard::noForAllKeepsEveryExistingFile()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    const QString target = f.env.path(u"ziel"_s);
    f.env.writeFile(u"ziel/a.txt"_s, "meins");
    f.env.writeFile(u"ziel/Docs/b.txt"_s, "auch meins");

    RestoreWizard wizard(f.ctx(), {});
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    // chkAlle ticks the whole tree.
    control<QCheckBox>(wizard, u"chkAlle"_s)->click();
    f.env.ui.queueAnswer(vb::No); // asked once, for the first existing file
    restoreInto(wizard, target);

    // Exactly one box with the overwrite question shows that the single No also covered the later
    // conflict with Docs/b.txt.
    int asked = 0;
    for (const ScriptedUi::Box& box : f.env.ui.boxes)
        asked += box.text == ExistsQuestion;
    QCOMPARE(asked, 1);
    QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), QByteArray("meins"));
    QCOMPARE(TestEnv::readFile(target + u"/Docs/b.txt"_s), QByteArray("auch meins"));
    QCOMPARE(TestEnv::readFile(target + u"/Docs/Deep/c.dat"_s), QByteArray("Charlie..")); // no conflict there
    QCOMPARE(filesBelow(target), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
}

void TestRestoreWizard::cancelStopsBeforeTheNextFile()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    const QString target = f.env.path(u"ziel"_s);
    QDir().mkpath(target);

    // Cancels during the second copy being restored.
    CancellingUi ui(f.env.ui, 2);
    // A context of its own over the cancelling UI, sharing the environment's clock; boxes still
    // reach f.env.ui through the forwarding, so answers queued there apply.
    AppContext ctx(ui, f.env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    RestoreWizard wizard(ctx, {});
    ui.wizard = &wizard;
    wizard.show();
    openTree(wizard, f.mirrored(QString()));
    control<QCheckBox>(wizard, u"chkAlle"_s)->click();
    f.env.ui.queueAnswer(vb::Yes); // "Möchten Sie den Vorgang wirklich abbrechen?"
    restoreInto(wizard, target);

    // The first copy (the deepest folder comes first) is back; nothing of the second, no part file.
    QCOMPARE(filesBelow(target), QStringList{u"Docs/Deep/c.dat"_s});
    QVERIFY(!wizard.isVisible()); // the run closed the wizard once it had stopped
}

void TestRestoreWizard::dateRestoreToTheOriginalPlaceAsksBeforeOverwriting()
{
    Fixture f;
    // neu.txt also carries T2, so it postdates the chosen date.
    const QString source = backUpTwoVersions(f, {u"neu.txt"_s}); // made after the date
    const QDateTime between(QDate(2024, 1, 20), QTime(12, 0));

    // No: the user's edited file stays; Yes: it goes back to the version of the date. The file made after the
    // date is left alone either way, and nothing else appears in the folder.
    for (const auto& [answer, expected] : {std::pair{vb::No, "mine"}, std::pair{vb::Yes, "v1"}}) {
        // Each round first puts the user's own text into the source a.txt, so restoring to the
        // original place meets an existing file.
        f.env.writeFile(u"v/a.txt"_s, "mine");
        // Cleared so that each round counts only its own questions.
        f.env.ui.boxes.clear();
        RestoreWizard wizard(f.ctx(), {});
        wizard.show();
        openTree(wizard, f.dst + u"ROOT$"_s + source);
        control<QCheckBox>(wizard, u"chkAlle"_s)->click();
        // The pages are stepped by hand here because restoreInto would pick optZiel, and this test
        // keeps the original place.
        next(wizard);
        control<QCheckBox>(wizard, u"chkDatum"_s)->setChecked(true);
        control<QDateEdit>(wizard, u"dtpDatum"_s)->setDate(between.date());
        control<QTimeEdit>(wizard, u"dtpZeit"_s)->setTime(between.time());
        next(wizard);
        QVERIFY(control<QRadioButton>(wizard, u"optOriginal"_s)->isChecked()); // the wizard's default
        // Only one answer is queued, matching the single box checked below.
        f.env.ui.queueAnswer(answer);
        next(wizard);

        QCOMPARE(wizard.page(), RestoreWizard::Page::Done);
        QCOMPARE(f.env.ui.boxes.size(), 1);
        QCOMPARE(f.env.ui.boxes.first().text, ExistsQuestion);
        QCOMPARE(TestEnv::readFile(source + u"a.txt"_s), QByteArray(expected));
        QCOMPARE(TestEnv::readFile(source + u"neu.txt"_s), QByteArray("made later"));
        QCOMPARE(filesBelow(source), (QStringList{u"a.txt"_s, u"neu.txt"_s}));
    }
}

void TestRestoreWizard::encryptedCopyAsksForThePasswordUntilItFits()
{
    Fixture f;
    // The item is built by hand so that it can be set to encrypted and zipped.
    JobItem item;
    item.backupFrom = f.env.path(u"geheim/"_s);
    item.backupTo = f.dst;
    item.includeSubFolders = true;
    item.checked = true;
    item.encrypted = true;
    item.zipFormat = ZipFormat::Zipped;
    JobItems::addItem(f.table(), item);
    // Stored before the run, so the backup is encrypted with this password.
    EncryptionPassword::store(f.ctx().registry, u"richtig"_s);
    f.env.writeFile(u"geheim/brief.txt"_s, "Lieber Hans");
    QCOMPARE(f.run(), 0);
    EncryptionPassword::store(f.ctx().registry, u"inzwischen anders"_s); // the stored one no longer fits

    PasswordDialogUi ui(f.env.ui);
    AppContext ctx(ui, f.env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    RestoreWizard wizard(ctx, {});
    // Set once both the context and the wizard exist, so the dialog opens over this wizard.
    ui.ctx = &ctx;
    ui.owner = &wizard;
    wizard.show();
    openTree(wizard, f.dst + u"ROOT$"_s + item.backupFrom);
    control<QCheckBox>(wizard, u"chkAlle"_s)->click();
    // A wrong password is asked again; the right one unpacks the copy.
    onNextModal(u"filePasswordDialog"_s, [](QDialog* dialog) {
        onNextModal(u"filePasswordDialog"_s, [](QDialog* again) { answerPassword(again, u"richtig"_s, u"cmdOK"_s); });
        answerPassword(dialog, u"falsch"_s, u"cmdOK"_s);
    });
    const QString target = f.env.path(u"ziel"_s);
    QDir().mkpath(target);
    restoreInto(wizard, target);

    QCOMPARE(ui.asked, 2);
    QCOMPARE(statusText(wizard), QString());
    QCOMPARE(filesBelow(target), QStringList{u"brief.txt"_s});
    QCOMPARE(TestEnv::readFile(target + u"/brief.txt"_s), QByteArray("Lieber Hans"));

    // Ignored: the file is reported, and nothing of it is left in the folder.
    const QString other = f.env.path(u"ziel2"_s);
    QDir().mkpath(other);
    // The same context and UI are reused; owner moves to the second wizard while the first one is
    // still alive.
    RestoreWizard second(ctx, {});
    ui.owner = &second;
    second.show();
    openTree(second, f.dst + u"ROOT$"_s + item.backupFrom);
    control<QCheckBox>(second, u"chkAlle"_s)->click();
    // Ignore after a wrong password skips the file instead of asking again.
    onNextModal(u"filePasswordDialog"_s,
                [](QDialog* dialog) { answerPassword(dialog, u"falsch"_s, u"cmdIgnorieren"_s); });
    restoreInto(second, other);
    // On failure the status text is printed as the message.
    QVERIFY2(statusText(second).contains(u"brief.txt"_s), qPrintable(statusText(second)));
    QCOMPARE(filesBelow(other), QStringList());
}

void TestRestoreWizard::menuAndEasyModeOpenTheWizard()
{
    Fixture f;
    // MainWindow needs a BackupRun and a session object besides the context.
    BackupRun run(f.ctx(), f.printer, f.mailer);
    NoSession session;
    MainWindow main(f.ctx(), run, session);
    main.show();
    // The easy-mode window must exist before the second opener dereferences it.
    main.showEasyMode();
    QVERIFY(main.easyModeWindow());
    const std::vector<std::function<void()>> openers = {
        [&] { control<QAction>(main, u"mnuRestore"_s)->trigger(); },
        [&] { control<QPushButton>(*main.easyModeWindow(), u"cmdRestore"_s)->click(); },
    };
    for (const auto& open : openers) {
        QString title;
        // Registered again in every round, one handler per dialog; rejecting closes the modal
        // wizard so that open() can return.
        onNextModal(u"restoreWizard"_s, [&](QDialog* dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        open();
        QCOMPARE(title, u"Wiederherstellungs-Assistent"_s);
    }
}

QTEST_MAIN(TestRestoreWizard)
#include "tst_restorewizard.moc"
