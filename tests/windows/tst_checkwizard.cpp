/*
 * Runs the check wizard, opened from the main window's menu or its easy mode button, against a
 * backup made by the real run. The fixture builds its own context, whose UI sends run messages to
 * a real MessageWindow. It backs up two files and closes that window so it starts empty. It then
 * builds the main window and resets the job's flags. Each test changes the backed-up copy,
 * registers the wizard's handler with onNextModal before opening it, and compares the result text
 * and the message rows. The checks at the end show the check leaves the job, run mode and password
 * as it found them.
 */
#include "ForwardingUi.h"
#include "ModalDriver.h"
#include "NoSession.h"
#include "RunFixture.h"
#include "TestEnv.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "notify/ui/MessageWindow.h"
#include "platform/AppFolders.h"
#include "store/EncryptionPassword.h"
#include "store/JobItems.h"
#include "windows/ui/EasyModeWindow.h"
#include "windows/ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
using runfixture::NoMailer;
using runfixture::NoPrinter;

// The run's messages go to a real message window, as in the program.
class MessageWindowUi final : public ForwardingUi {
public:
    using ForwardingUi::ForwardingUi;
    // Set in the fixture right after the message window is built. Before that, any run message
    // would go through a null pointer.
    MessageWindow* messages = nullptr;
    void addRunMessage(const RunMessage& message) override { messages->addMessage(message); }
    void runStarted() override { messages->runStarted(); }
    void runFinished() override { messages->runEnded(); }
};

enum class Change { None, SameSizeOtherBytes, Deleted };
enum class Kind { Full, NamesOnly };

// A job with one item backed up by the real run; the main window over it, with the message window of runs.
struct Fixture {
    TestEnv env;
    NoPrinter printer;
    NoMailer mailer;
    NoSession session;
    MessageWindowUi ui{env.ui};
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MessageWindow> messages;
    std::unique_ptr<BackupRun> run;
    std::unique_ptr<MainWindow> window;
    // Both paths end in '/', so copyOf and the source files can be joined by simple concatenation.
    QString src = env.path(u"src/"_s);
    QString dst = env.path(u"dst/"_s);

    explicit Fixture(bool encrypted = false)
    {
        // TestEnv's own context is released before this fixture builds the one the whole fixture
        // uses.
        env.ctx.reset();
        ctx = std::make_unique<AppContext>(ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder());
        messages = std::make_unique<MessageWindow>(*ctx);
        ui.messages = messages.get();
        run = std::make_unique<BackupRun>(*ctx, printer, mailer);
        env.writeFile(u"src/a.txt"_s, "Alpha");
        env.writeFile(u"src/Docs/b.txt"_s, "Bravo!");
        QDir().mkpath(dst);
        loadBackupSet(*ctx, QString(), true, true, QString());
        // The password is stored before the item is added and the backup runs, so the encrypted
        // copies are made with "geheim".
        if (encrypted)
            EncryptionPassword::store(ctx->registry, u"geheim"_s);
        JobItems::addItem(
            *ctx->job.table,
            {.backupFrom = src, .backupTo = dst, .includeSubFolders = true, .checked = true, .encrypted = encrypted});
        run->makeBackupNow(QString());
        // Closing here empties the window, so only rows from the check remain to be counted.
        messages->closeWindow(); // the backup's own messages are not the check's
        window = std::make_unique<MainWindow>(*ctx, *run, session);
        window->setRunWindows(messages.get(), nullptr);
        window->refreshList();
        // These two values are the baseline that every test checks after the wizard has closed.
        ctx->job.changed = false;
        ctx->job.onlyChangedFiles = true;
    }

    QString copyOf(const QString& relative, bool encrypted = false) const
    {
        // For example, copyOf("Docs/b.txt") is dst + "ROOT$" + src + "Docs/b.txt". An encrypted
        // copy adds ".zip".
        return dst + u"ROOT$"_s + src + relative + (encrypted ? u".zip"_s : QString());
    }

    // The copy of Docs/b.txt with other bytes of the same size and its old modification time, so that only
    // its content tells it apart.
    void changeCopy(Change change) const
    {
        const QString copy = copyOf(u"Docs/b.txt"_s);
        if (change == Change::Deleted) {
            QVERIFY(QFile::remove(copy));
        } else if (change == Change::SameSizeOtherBytes) {
            const timespec before = runfixture::modified(copy);
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // "Bravo?" has the same 6 bytes as "Bravo!", so the size does not change.
            file.write("Bravo?");
            file.close();
            // Both the access time and the modification time are set to the old modification time.
            // Only a comparison of content can then see the change.
            const timespec times[2] = {before, before};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        }
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (int row = 0; row < messages->messages().rowCount(); ++row)
            texts << messages->messages().row(row).text;
        return texts;
    }
};

void click(QWidget* form, const QString& name)
{
    auto* button = form->findChild<QPushButton*>(name);
    QVERIFY2(button, qPrintable(name));
    // The button must be enabled, so a click cannot silently do nothing. The mouse click goes
    // through the widget as a user's click does.
    QVERIFY2(button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

QString nextCaption(QWidget* form)
{
    return form->findChild<QPushButton*>(u"cmdNext"_s)->text();
}

struct CheckOutcome {
    QString result;       // the wizard's result text
    QStringList problems; // the message window's rows before the wizard closed
};

// Opens the wizard from the menu, chooses the kind of check, gives password when the password page comes, and
// answers what the check found. The wizard is closed again.
CheckOutcome checkThroughWizard(Fixture& f, Kind kind, const std::optional<QString>& password = std::nullopt)
{
    CheckOutcome outcome;
    onNextModal(u"checkWizard"_s, [&](QDialog* wizard) {
        click(wizard, u"cmdNext"_s);
        wizard->findChild<QRadioButton*>(kind == Kind::Full ? u"optFullCheck"_s : u"optNamesOnly"_s)->click();
        QVERIFY(!wizard->findChild<QRadioButton*>(u"optTapeCheck"_s)->isVisibleTo(wizard));
        // The caption shows whether a password page comes next: ">> &Weiter" when the caller gives
        // a password, and "&Fertigstellen" otherwise.
        QCOMPARE(nextCaption(wizard), password ? u">> &Weiter"_s : u"&Fertigstellen"_s);
        if (password) {
            click(wizard, u"cmdNext"_s);
            auto* box = wizard->findChild<QLineEdit*>(u"txtPassword"_s);
            QCOMPARE(box->text(), u"geheim"_s); // the stored password is offered
            box->setText(*password);
        }
        click(wizard, u"cmdNext"_s);
        outcome.result = wizard->findChild<QTextEdit*>(u"txtResult"_s)->toPlainText();
        // The message rows are read before closing, because closing the wizard removes the check's
        // rows.
        outcome.problems = f.messageTexts();
        QCOMPARE(wizard->findChild<QPushButton*>(u"cmdCancel"_s)->text(), u"&Schliessen"_s);
        click(wizard, u"cmdCancel"_s);
    });
    f.window->findChild<QAction*>(u"mnuCheck"_s)->trigger();
    return outcome;
}
} // namespace

class TestCheckWizard : public QObject {
    Q_OBJECT

private slots:
    void findsWhatChangedInTheBackup_data();
    void findsWhatChangedInTheBackup();
    void encryptedCopiesAreCheckedWithThePassword();
    void problemsOpenTheMessageWindow();
    void easyModeButtonOpensTheWizard();
};

void TestCheckWizard::findsWhatChangedInTheBackup_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("problem"); // empty: none expected

    QTest::newRow("unchanged, full") << Change::None << Kind::Full << QString();
    QTest::newRow("unchanged, names") << Change::None << Kind::NamesOnly << QString();
    // A full check compares content and catches the changed bytes. A names-only check does not.
    QTest::newRow("other bytes, full") << Change::SameSizeOtherBytes << Kind::Full << u"Datei ist unterschiedlich: "_s;
    QTest::newRow("other bytes, names") << Change::SameSizeOtherBytes << Kind::NamesOnly << QString();
    QTest::newRow("deleted, full") << Change::Deleted << Kind::Full << u"Datei fehlt: "_s;
    QTest::newRow("deleted, names") << Change::Deleted << Kind::NamesOnly << u"Datei fehlt: "_s;
}

void TestCheckWizard::findsWhatChangedInTheBackup()
{
    QFETCH(Change, change);
    QFETCH(Kind, kind);
    QFETCH(QString, problem);
    Fixture f;
    f.window->show();
    f.changeCopy(change);

    const CheckOutcome outcome = checkThroughWizard(f, kind);

    if (problem.isEmpty()) {
        QCOMPARE(outcome.result, u"Keine Fehler festgestellt."_s);
        QCOMPARE(outcome.problems, QStringList());
    } else {
        QCOMPARE(outcome.result, u"1 Problem(e) festgestellt."_s);
        // Each problem is the text, then CRLF, then the path of the copy.
        QCOMPARE(outcome.problems, QStringList{problem + u"\r\n"_s + f.copyOf(u"Docs/b.txt"_s)});
    }
    // The check leaves the job as it found it, and the next run is a backup again.
    QVERIFY(f.ctx->job.onlyChangedFiles);
    QVERIFY(!f.ctx->job.changed);
    QVERIFY(f.window->findChild<QCheckBox*>(u"chkNurArchivDateien"_s)->isChecked());
    QCOMPARE(f.ctx->run.runMode, RunMode::Backup);
    QCOMPARE(f.ctx->run.checkPassword, QString());
    QCOMPARE(TestEnv::readFile(f.src + u"Docs/b.txt"_s), QByteArray("Bravo!"));
}

void TestCheckWizard::encryptedCopiesAreCheckedWithThePassword()
{
    Fixture f(true);
    f.window->show();
    QVERIFY(QFile::exists(f.copyOf(u"Docs/b.txt"_s, true)));

    const CheckOutcome right = checkThroughWizard(f, Kind::Full, u"geheim"_s);
    QCOMPARE(right.result, u"Keine Fehler festgestellt."_s);
    QCOMPARE(right.problems, QStringList());

    // The password typed in the wizard is the one the copies are opened with.
    const CheckOutcome wrong = checkThroughWizard(f, Kind::Full, u"falsch"_s);
    // With the wrong password, both encrypted copies, a.txt and Docs/b.txt, fail to open.
    QCOMPARE(wrong.result, u"2 Problem(e) festgestellt."_s);
    QCOMPARE(wrong.problems.size(), 2);
    for (const QString& problem : wrong.problems)
        QVERIFY2(problem.startsWith(u"Das angegebene Passwort ist für diese Datei ungültig: "_s), qPrintable(problem));
    // The typed password is used directly, so the UI is never asked for one.
    QCOMPARE(f.env.ui.passwordQuestions, QStringList());
}

void TestCheckWizard::problemsOpenTheMessageWindow()
{
    Fixture f;
    f.window->show();
    f.changeCopy(Change::Deleted);
    bool shownModal = false;
    QString retryCaption;
    onNextModal(u"checkWizard"_s, [&](QDialog* wizard) {
        click(wizard, u"cmdNext"_s);
        // No kind is chosen, and without encryption the second step already runs the check.
        click(wizard, u"cmdNext"_s);
        QVERIFY(wizard->findChild<QPushButton*>(u"cmdDoneProblems"_s)->isVisibleTo(wizard));
        // Queued with a zero timer because cmdDoneProblems opens the message window modally. The
        // timer then fires inside that window's event loop, where it can be inspected and closed.
        QTimer::singleShot(0, f.messages.get(), [&] {
            shownModal = f.messages->isVisible() && f.messages->isModal();
            retryCaption = f.messages->findChild<QPushButton*>(u"cmdWiederholen"_s)->text();
            f.messages->closeWindow();
        });
        click(wizard, u"cmdDoneProblems"_s);
        click(wizard, u"cmdCancel"_s);
    });
    f.window->findChild<QAction*>(u"mnuCheck"_s)->trigger();
    QVERIFY(shownModal);
    QCOMPARE(retryCaption, u"&Neu sichern"_s);
    // Closing the wizard gives the window back to the runs, without the check's rows.
    QCOMPARE(f.messageTexts(), QStringList());
}

void TestCheckWizard::easyModeButtonOpensTheWizard()
{
    Fixture f;
    f.window->showEasyMode();
    bool opened = false;
    onNextModal(u"checkWizard"_s, [&](QDialog* wizard) {
        opened = true;
        click(wizard, u"cmdCancel"_s);
    });
    // The click checks that the button exists and is enabled, so a missing button fails here and
    // does not merely leave opened false.
    click(f.window->easyModeWindow(), u"cmdCheck"_s);
    QVERIFY(opened);
}

QTEST_MAIN(TestCheckWizard)
#include "tst_checkwizard.moc"
