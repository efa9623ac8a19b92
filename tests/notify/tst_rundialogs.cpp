/*
 * Tests the dialogs used during a run: the file password prompt, the cancel-copy and confirm-stop
 * modes of CancelBackupDialog, the stop-notifying file list and the stored-files window. Each test
 * makes a fresh TestEnv, drives the dialog by button names or keys, and reads the dialog's result
 * accessors or the DontSayFailuresAbout registry value. Message boxes raised by the code under
 * test are checked through env.ui.boxes.
 */
#include "TestEnv.h"

#include "engine/StoredFilesList.h"
#include "engine/ui/CancelBackupDialog.h"
#include "engine/ui/StoredFilesWindow.h"
#include "notify/ui/StopNotifyingDialog.h"
#include "restore/ui/FilePasswordDialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QString dontSay(TestEnv& env)
{
    return env.ctx->registry.textValue(RegRoot::CurrentUser, RegKeys::Settings, u"DontSayFailuresAbout"_s);
}

// Ends the test with qFatal when the button is missing, instead of returning null and crashing
// later in a click.
QPushButton* button(QWidget* dialog, const QString& name)
{
    auto* found = dialog->findChild<QPushButton*>(name);
    if (!found)
        qFatal("no button %s", qPrintable(name));
    return found;
}
} // namespace

class TestRunDialogs : public QObject {
    Q_OBJECT

private slots:
    void passwordAnswers_data();
    void passwordAnswers();
    void cancelCopyAnswers_data();
    void cancelCopyAnswers();
    void confirmStop();
    void notificationListGrows();
    void tickAll();
    void notificationListWriteFails();
    void storedFilesNote();
};

void TestRunDialogs::passwordAnswers_data()
{
    QTest::addColumn<QString>("press"); // a button's name, or "Escape"
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("ignore");
    // Enter behaves like OK. Escape behaves like Ignore and keeps the typed password. Cancel
    // leaves the password empty.
    QTest::addRow("OK") << u"cmdOK"_s << u"s3cret"_s << false << false;
    QTest::addRow("Enter") << u"Enter"_s << u"s3cret"_s << false << false;
    QTest::addRow("cancel") << u"cmdAbbrechen"_s << QString() << true << false;
    QTest::addRow("ignore") << u"cmdIgnorieren"_s << u"s3cret"_s << false << true;
    QTest::addRow("Escape ignores") << u"Escape"_s << u"s3cret"_s << false << true;
}

void TestRunDialogs::passwordAnswers()
{
    QFETCH(QString, press);
    QFETCH(QString, password);
    QFETCH(bool, cancel);
    QFETCH(bool, ignore);
    TestEnv env;
    FilePasswordDialog dialog(*env.ctx, u"/backup/Daten/brief.txt.zip"_s, u"Passwort eingeben:"_s);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* box = dialog.findChild<QLineEdit*>(u"txtPasswort"_s);
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    // The password is typed in every case before the key or button, so an empty result comes from
    // the dialog alone.
    QTest::keyClicks(box, u"s3cret"_s);
    if (press == u"Escape"_s)
        QTest::keyClick(box, Qt::Key_Escape);
    else if (press == u"Enter"_s)
        QTest::keyClick(box, Qt::Key_Return);
    else
        QTest::mouseClick(button(&dialog, press), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result().password, password);
    QCOMPARE(dialog.result().cancel, cancel);
    QCOMPARE(dialog.result().ignore, ignore);
}

void TestRunDialogs::cancelCopyAnswers_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("choice");
    QTest::addRow("delete") << u"cmdDelete"_s << int(CancelCopyChoice::DeleteFile);
    QTest::addRow("finish") << u"cmdFinish"_s << int(CancelCopyChoice::FinishFile);
    QTest::addRow("continue") << u"cmdContinue"_s << int(CancelCopyChoice::Continue);
    // An empty press closes the dialog through close(), which gives Continue.
    QTest::addRow("close box continues") << QString() << int(CancelCopyChoice::Continue);
}

void TestRunDialogs::cancelCopyAnswers()
{
    QFETCH(QString, press);
    QFETCH(int, choice);
    TestEnv env;
    CancelBackupDialog dialog(*env.ctx, CancelBackupDialog::Mode::CancelCopy, u"/media/stick/Backup/film.mkv"_s);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), u"Backup abbrechen"_s);
    // The file path stands in its own paragraph, between blank lines.
    QVERIFY(dialog.findChild<QLabel*>(u"lblText"_s)->text().contains(u"\n\n/media/stick/Backup/film.mkv\n\n"_s));
    if (press.isEmpty())
        dialog.close();
    else
        QTest::mouseClick(button(&dialog, press), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(int(dialog.choice()), choice);
}

void TestRunDialogs::confirmStop()
{
    TestEnv env;
    // Yes is the default button in both rounds; closing the dialog without a click answers No.
    for (const auto& [press, answer] : {std::pair{u"cmdYes"_s, vb::Yes}, std::pair{u"cmdNo"_s, vb::No}}) {
        CancelBackupDialog dialog(*env.ctx, CancelBackupDialog::Mode::ConfirmStop, QString());
        dialog.show();
        QVERIFY(button(&dialog, u"cmdYes"_s)->isDefault());
        QTest::mouseClick(button(&dialog, press), Qt::LeftButton);
        QCOMPARE(dialog.answer(), answer);
    }
    CancelBackupDialog closed(*env.ctx, CancelBackupDialog::Mode::ConfirmStop, QString());
    closed.show();
    closed.close();
    QCOMPARE(closed.answer(), vb::No);
}

void TestRunDialogs::notificationListGrows()
{
    TestEnv env;
    env.ctx->registry.setTextValue(RegRoot::CurrentUser, RegKeys::Settings, u"DontSayFailuresAbout"_s, u"|/old"_s);
    QVERIFY(env.ctx->dontSay.isDontSayFile(env.ctx->registry, u"/old"_s));

    for (int round = 0; round < 2; ++round) {
        // Only the ticked entries, x and z, are chosen; two rounds show that the list is appended
        // to each time, without removing repeats.
        StopNotifyingDialog dialog(*env.ctx, {{u"/a/x.txt"_s, true}, {u"/a/y.txt"_s, false}, {u"/a/z.txt"_s, true}});
        dialog.show();
        QTest::mouseClick(button(&dialog, u"cmdOK"_s), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenFiles(), (QStringList{u"/a/x.txt"_s, u"/a/z.txt"_s}));
    }
    // A file added twice is stored twice; the run reads the list again.
    QCOMPARE(dontSay(env), u"|/old|/a/x.txt|/a/z.txt|/a/x.txt|/a/z.txt"_s);
    // The lookup sees the new entries, so the list is read again rather than kept from the earlier
    // /old check.
    QVERIFY(env.ctx->dontSay.isDontSayFile(env.ctx->registry, u"/a/z.txt"_s));

    // Cancelling writes nothing, even though y is ticked.
    StopNotifyingDialog cancelled(*env.ctx, {{u"/a/y.txt"_s, true}});
    cancelled.show();
    QTest::mouseClick(button(&cancelled, u"cmdAbbrechen"_s), Qt::LeftButton);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    QVERIFY(!dontSay(env).contains(u"y.txt"_s));
}

void TestRunDialogs::tickAll()
{
    TestEnv env;
    StopNotifyingDialog dialog(*env.ctx, {{u"/a"_s, true}, {u"/b"_s, false}, {u"/c"_s, false}});
    dialog.show();
    auto* list = dialog.findChild<QTreeWidget*>(u"lvwDateien"_s);
    auto ticked = [list] {
        QStringList files;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                files << list->topLevelItem(i)->text(0);
        }
        return files;
    };
    // Ticking an entry selects it.
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    QVERIFY(list->topLevelItem(2)->isSelected());
    list->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    // With two selected, only those are ticked.
    button(&dialog, u"cmdAlleAuswaehlen"_s)->click();
    QCOMPARE(ticked(), (QStringList{u"/a"_s, u"/c"_s}));
    // With at most one selected, all are.
    list->clearSelection();
    button(&dialog, u"cmdAlleAuswaehlen"_s)->click();
    QCOMPARE(ticked(), (QStringList{u"/a"_s, u"/b"_s, u"/c"_s}));
}

void TestRunDialogs::notificationListWriteFails()
{
    TestEnv env;
    env.ctx->registry.setTextValue(RegRoot::CurrentUser, RegKeys::Settings, u"DontSayFailuresAbout"_s, u"|/old"_s);
    // The settings file cannot be locked for writing.
    const QString lock = RegistryFiles::standard().userFile + u".lock"_s;
    // Any leftover lock file is removed first so that mkpath can put a directory there.
    QFile::remove(lock);
    QVERIFY(QDir().mkpath(lock));
    StopNotifyingDialog dialog(*env.ctx, {{u"/a/x.txt"_s, true}});
    dialog.show();
    QTest::mouseClick(button(&dialog, u"cmdOK"_s), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.chosenFiles().isEmpty());
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].text,
             u"Bereits zu viele Dateien sind in der Liste der nicht mehr zu benachrichtigenden Dateien."_s);
    QCOMPARE(env.ui.boxes[0].buttons, vb::Information);
    QCOMPARE(dontSay(env), u"|/old"_s);
}

void TestRunDialogs::storedFilesNote()
{
    TestEnv env;
    StoredFilesList files;
    // With exactly 1000 files all are listed and the note stays hidden; the 1001st file makes
    // lblMoreFiles appear with "1000 Dateien" in its text.
    for (int i = 0; i < 1000; ++i)
        files.add(u"/d/f"_s + QString::number(i));
    {
        // The inner block destroys the first dialog before the second one is built.
        StoredFilesWindow dialog(*env.ctx, files);
        dialog.show();
        QCOMPARE(dialog.findChild<QTreeWidget*>(u"lvwFiles"_s)->topLevelItemCount(), 1000);
        QVERIFY(!dialog.findChild<QLabel*>(u"lblMoreFiles"_s)->isVisible());
    }
    files.add(u"/d/one-more"_s);
    StoredFilesWindow dialog(*env.ctx, files);
    dialog.show();
    auto* note = dialog.findChild<QLabel*>(u"lblMoreFiles"_s);
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(u"1000 Dateien"_s));
}

QTEST_MAIN(TestRunDialogs)
#include "tst_rundialogs.moc"
