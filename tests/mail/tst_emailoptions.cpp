/*
 * Drives the e-mail options dialog through its named child controls, as a user would, and then
 * checks what it stored: the settings for the log mail, the per-job recipient in the job's
 * properties row, and the shown captions. Each test builds a fresh TestEnv, so settings and jobs
 * never carry over between tests. The helpers find controls by object name, replace a field's text
 * by keystrokes and press buttons by name. One test closes the dialog, restarts the environment's
 * context and opens a second dialog to prove that values come back from storage and not from the
 * first dialog's widgets.
 */
#include "ModalDriver.h"
#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "mail/MailSettings.h"
#include "mail/ui/EmailOptionsDialog.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/Settings.h"
#include "windows/ui/BackupOptionsDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Stops the whole run with qFatal when the name is not found, because every later step would
// otherwise dereference a null control.
template <typename T> T* control(QWidget& dialog, const QString& name)
{
    T* found = dialog.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void type(QWidget& dialog, const QString& name, const QString& text)
{
    auto* field = control<QLineEdit>(dialog, name);
    field->setFocus();
    // Selecting all first makes the typed keys replace the field's current text; without it
    // keyClicks would insert at the cursor and append to a prefilled address.
    field->selectAll();
    QTest::keyClicks(field, text);
}

void click(QWidget& dialog, const QString& name)
{
    control<QPushButton>(dialog, name)->click();
}

// The access letters of the captions shown, each once.
QStringList repeatedAccessKeys(QWidget& dialog)
{
    QStringList seen;
    QStringList repeated;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // Only widgets visible within the dialog count, so the controls of the hidden view are
        // left out and each view is checked on its own.
        if (!widget->isVisibleTo(&dialog))
            continue;
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        const qsizetype marker = caption.indexOf(u'&');
        // A caption without '&', or with '&' as its last character, has no access letter and is
        // skipped.
        if (marker < 0 || marker + 1 >= caption.size())
            continue;
        const QString letter = caption.mid(marker + 1, 1).toLower();
        (seen.contains(letter) ? repeated : seen) << letter;
    }
    return repeated;
}

// A job with a properties row that names its own log recipient.
void jobWithRecipient(AppContext& ctx, const QString& recipient)
{
    loadBackupSet(ctx, QString(), true, true, QString()); // a new job
    Recordset& table = *ctx.job.table;
    setTaskProperty(table, u"LOGMAIL"_s, u"1"_s);
    table.setField(JobColumn::sOption2, recipient);
    // Cleared so that the test sees whether the dialog itself marks the job as changed.
    ctx.job.changed = false;
}

QString jobRecipient(AppContext& ctx)
{
    taskProperty(*ctx.job.table, u"LOGMAIL"_s, {});
    return ctx.job.table->field(JobColumn::sOption2).toString();
}
} // namespace

class TestEmailOptions : public QObject {
    Q_OBJECT

private slots:
    void simpleViewAddressBecomesRecipientsAndSender();
    void extendedViewStoresEverythingAndPasswordInStoredForm();
    void cancelKeepsTheStoredValues();
    void semicolonsBecomeCommas();
    void changedRecipientsDropAnOtherJobRecipient_data();
    void changedRecipientsDropAnOtherJobRecipient();
    void accessKeysAreUniqueInBothViewsAndLanguages_data();
    void accessKeysAreUniqueInBothViewsAndLanguages();
    void opensFromTheProgramOptions();
};

void TestEmailOptions::simpleViewAddressBecomesRecipientsAndSender()
{
    TestEnv env;
    EmailOptionsDialog dialog(*env.ctx, nullptr);
    dialog.show();
    QVERIFY(!dialog.isExpanded());
    QVERIFY(!control<QLineEdit>(dialog, u"textFrom"_s)->isVisible());
    type(dialog, u"txtEmail"_s, u"eva@example.net"_s);
    click(dialog, u"cmdOK"_s);

    // The simple view has a single address field, and its value becomes both the recipient and the
    // sender.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const MailSettings stored = MailSettings::load(env.ctx->registry);
    QCOMPARE(stored.to, u"eva@example.net"_s);
    QCOMPARE(stored.from, u"eva@example.net"_s);
    QCOMPARE(stored.encoding, 27);
}

// The switch to the extended view carries the address over; user and password are usable only with the
// authentication box; the password is kept in its stored form and shown again when the dialog opens.
void TestEmailOptions::extendedViewStoresEverythingAndPasswordInStoredForm()
{
    TestEnv env;
    {
        EmailOptionsDialog dialog(*env.ctx, nullptr);
        dialog.show();
        type(dialog, u"txtEmail"_s, u"eva@example.net"_s);
        click(dialog, u"cmdExpand"_s);
        QVERIFY(dialog.isExpanded());
        QCOMPARE(control<QLineEdit>(dialog, u"textTo"_s)->text(), u"eva@example.net"_s);
        QCOMPARE(control<QLineEdit>(dialog, u"textFrom"_s)->text(), u"eva@example.net"_s);
        QVERIFY(!control<QLineEdit>(dialog, u"textPassword"_s)->isEnabled());
        control<QCheckBox>(dialog, u"chkAuth"_s)->setChecked(true);
        QVERIFY(control<QLineEdit>(dialog, u"textUser"_s)->isEnabled());
        type(dialog, u"textFrom"_s, u"Backup <backup@example.org>"_s);
        type(dialog, u"textServer"_s, u"mail.example.org:587"_s);
        type(dialog, u"textUser"_s, u"backup"_s);
        type(dialog, u"textPassword"_s, u"Sehr-geheim"_s);
        control<QComboBox>(dialog, u"lstCharset"_s)->setCurrentIndex(24);
        control<QCheckBox>(dialog, u"chkSSL"_s)->setChecked(true);
        click(dialog, u"cmdOK"_s);
    }
    // Looks through every stored registry file under the test folder for the plain password text,
    // which must not appear in any of them.
    QDirIterator files(env.path(), {u"*.reg"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY(!TestEnv::readFile(files.next()).contains("Sehr-geheim"));

    // A new context reads the settings back from storage, so the second dialog shows only what was
    // really saved.
    env.restartContext();
    EmailOptionsDialog dialog(*env.ctx, nullptr);
    // Switched to the extended view without being shown, because only the controls' contents are
    // checked.
    dialog.setExpanded(true);
    QCOMPARE(control<QLineEdit>(dialog, u"textFrom"_s)->text(), u"Backup <backup@example.org>"_s);
    QCOMPARE(control<QLineEdit>(dialog, u"textServer"_s)->text(), u"mail.example.org:587"_s);
    QCOMPARE(control<QLineEdit>(dialog, u"textPassword"_s)->text(), u"Sehr-geheim"_s);
    QCOMPARE(control<QComboBox>(dialog, u"lstCharset"_s)->currentText(), u"Unicode(UTF-8)"_s);
    QVERIFY(control<QCheckBox>(dialog, u"chkAuth"_s)->isChecked());
    QVERIFY(control<QCheckBox>(dialog, u"chkSSL"_s)->isChecked());
}

void TestEmailOptions::cancelKeepsTheStoredValues()
{
    TestEnv env;
    env.ctx->settings.setText(Setting::LogMailTo, u"old@example.org"_s);
    EmailOptionsDialog dialog(*env.ctx, nullptr);
    dialog.show();
    type(dialog, u"txtEmail"_s, u"new@example.org"_s);
    click(dialog, u"cmdCancel"_s);
    // Cancel must leave the old recipient in place and must not store a sender at all.
    QCOMPARE(env.ctx->settings.text(Setting::LogMailTo), u"old@example.org"_s);
    QVERIFY(!env.ctx->settings.isStored(Setting::LogMailFrom));
}

void TestEmailOptions::semicolonsBecomeCommas()
{
    TestEnv env;
    env.ctx->settings.setText(Setting::LogMailTo, u"a@example.org;b@example.org"_s);
    EmailOptionsDialog dialog(*env.ctx, nullptr);
    dialog.show();
    click(dialog, u"cmdOK"_s);
    // Pressing OK with no edit still rewrites the stored list, putting commas where semicolons
    // were.
    QCOMPARE(env.ctx->settings.text(Setting::LogMailTo), u"a@example.org,b@example.org"_s);
}

// Only an edit of the recipients that leaves them different from the job's own recipient clears it.
void TestEmailOptions::changedRecipientsDropAnOtherJobRecipient_data()
{
    // The second column, when empty, means the job's own recipient is expected to be cleared and
    // the job marked changed.
    QTest::addColumn<QString>("typed"); // empty: not edited
    QTest::addColumn<QString>("jobRecipientAfter");
    QTest::newRow("edited to another") << u"all@example.org"_s << u""_s;
    QTest::newRow("edited to the job's") << u"job@example.org"_s << u"job@example.org"_s;
    QTest::newRow("not edited") << u""_s << u"job@example.org"_s;
}

void TestEmailOptions::changedRecipientsDropAnOtherJobRecipient()
{
    QFETCH(QString, typed);
    QFETCH(QString, jobRecipientAfter);
    TestEnv env;
    env.ctx->settings.setText(Setting::LogMailTo, u"old@example.org"_s);
    jobWithRecipient(*env.ctx, u"job@example.org"_s);
    EmailOptionsDialog dialog(*env.ctx, nullptr);
    dialog.show();
    if (!typed.isEmpty())
        type(dialog, u"txtEmail"_s, typed);
    click(dialog, u"cmdOK"_s);

    QCOMPARE(jobRecipient(*env.ctx), jobRecipientAfter);
    // The job counts as changed exactly when its recipient was cleared.
    QCOMPARE(env.ctx->job.changed, jobRecipientAfter.isEmpty());
}

void TestEmailOptions::accessKeysAreUniqueInBothViewsAndLanguages_data()
{
    QTest::addColumn<QString>("language");
    // An empty language keeps the built-in texts; the other row loads the English translation
    // file.
    QTest::newRow("German") << QString();
    QTest::newRow("English") << u"en.txt"_s;
}

void TestEmailOptions::accessKeysAreUniqueInBothViewsAndLanguages()
{
    QFETCH(QString, language);
    TestEnv env;
    if (!language.isEmpty())
        env.ctx->translator.setLanguage(language);
    EmailOptionsDialog dialog(*env.ctx, nullptr);
    dialog.show();
    QCOMPARE(repeatedAccessKeys(dialog), QStringList());
    click(dialog, u"cmdExpand"_s);
    QCOMPARE(repeatedAccessKeys(dialog), QStringList());
    // After expanding, the button's caption starts with "<<< ", which shows that the dialog now
    // offers to switch back.
    QVERIFY(control<QPushButton>(dialog, u"cmdExpand"_s)->text().startsWith(u"<<< "_s));
}

void TestEmailOptions::opensFromTheProgramOptions()
{
    TestEnv env;
    BackupOptionsDialog options(*env.ctx, nullptr);
    bool shown = false;
    // The callback is expected to run with the dialog named emailOptionsDialog; rejecting it
    // closes it, so the click below returns and the flag can be checked.
    onNextModal(u"emailOptionsDialog"_s, [&](QDialog* dialog) {
        shown = true;
        dialog->reject();
    });
    click(options, u"cmdEmailOptions"_s);
    QVERIFY(shown);
}

QTEST_MAIN(TestEmailOptions)
#include "tst_emailoptions.moc"
