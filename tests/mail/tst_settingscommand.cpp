/*
 * Runs the built program as a child process with the --settings commands list, set and password,
 * and with /start, then checks its exit code, its standard error and what was stored. The child
 * runs in the test process's environment, so it works on the settings that TestEnv prepared. Each
 * test writes its starting values through env.ctx before the run and calls restartContext
 * afterwards, so the checks read what the child left. Exit code 0 means accepted, 2 means a
 * refused name, value or input, and 1 means a settings file that cannot be read. The last test
 * records mail delivery through SmtpRecorder and is skipped when that server does not start.
 */
#include "SmtpRecorder.h"
#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"
#include "store/Settings.h"
#include "store/StoredPasswords.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Outcome of one child run. exitCode stays -1 when the run timed out or did not end normally, so
// no test that expects 0, 1 or 2 can pass by accident.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real program without a display in the test's environment, with input on standard input (a pipe).
Result runProgram(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed locale, so every run behaves the same whatever the machine running the tests is set
    // to.
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    // With the display variables removed, no run can reach a desktop session.
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), args);
    process.write(input);
    // Closing standard input gives the program end of input right after the piped bytes. With
    // empty input it reads nothing at all, which emptyInputKeepsThePassword relies on.
    process.closeWriteChannel();
    // The limit is 30000 ms. On a timeout the default Result comes back, with exit code -1 and
    // both outputs empty.
    if (!process.waitForFinished(30000))
        return {};
    // A crash reports -1 instead of whatever exit code the process object holds.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Everything the program wrote into its settings files.
QByteArray settingsFiles(const TestEnv& env)
{
    QByteArray all;
    // Concatenates every *.reg file under the test directory, subfolders included. The result is
    // searched for a password in the clear.
    QDirIterator files(env.path(), {u"*.reg"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        all += TestEnv::readFile(files.next());
    return all;
}

// The settings file that holds text.
QString settingsFileWith(const TestEnv& env, const QByteArray& text)
{
    // Returns the first *.reg file, in iteration order, whose bytes contain text.
    QDirIterator files(env.path(), {u"*.reg"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (TestEnv::readFile(file).contains(text))
            return file;
    }
    // Empty when no settings file holds text. Callers check for that before using the path.
    return {};
}
} // namespace

class TestSettingsCommand : public QObject {
    Q_OBJECT

private slots:
    void listsValuesAndOnlyWhetherPasswordsAreSet();
    void setChecksNameAndValue_data();
    void setChecksNameAndValue();
    void passwordFromPipeIsStoredInItsStoredForm_data();
    void passwordFromPipeIsStoredInItsStoredForm();
    void emptyInputKeepsThePassword();
    void aServerSetUpOnTheCommandLineGetsTheLogOfARun();

    // A password or value beyond its cap is refused with the cap named; one at the cap is stored. Nothing else
    // changes.
    void overlongValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // 2 << 20 is 2097152 bytes of 'p' plus a line end. It is refused with exit code 2, and the
        // message names SMTPPW.
        QTest::newRow("piped password of 2 MB")
            << QStringList{u"password"_s, u"smtp"_s} << QByteArray(2 << 20, 'p') + '\n' << 2
            << u"The password is longer than 1024 characters; SMTPPW stays unchanged."_s;
        // 1025 bytes with no line end: end of input ends the password, and it is still over the
        // cap.
        QTest::newRow("password without a line end") << QStringList{u"password"_s, u"smtp"_s}
                                                     << QByteArray(1025, 'p') << 2 << u"longer than 1024"_s;
        // Exactly 1024 bytes plus a line end is stored. The message column is empty, and every
        // text contains the empty string.
        QTest::newRow("password at the cap") << QStringList{u"password"_s, u"smtp"_s} << QByteArray(1024, 'p') + '\n'
                                             << 0 << QString();
        // A set value of 5000 characters, against a cap of 4096.
        QTest::newRow("value of 5000 characters")
            << QStringList{u"set"_s, u"SMTPUser"_s, QString(5000, u'u')} << QByteArray() << 2
            << u"The value for SMTPUser is longer than 4096 characters and is not saved."_s;
    }

    void overlongValuesAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TestEnv env;
        // Two values the command must not touch. They are checked after the run to prove that
        // neither a refusal nor an accepted password changes anything else.
        StoredPasswords::store(env.ctx->registry, StoredPassword::Encryption, u"Schlüssel"_s);
        env.ctx->settings.setText(Setting::SmtpServer, u"mail.example.org"_s);

        const Result result = runProgram(QStringList{u"--settings"_s} + args, input);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // Reads back through a restarted context, so the checks see what the child stored.
        env.restartContext();
        QCOMPARE(StoredPasswords::read(env.ctx->registry, StoredPassword::Encryption), u"Schlüssel"_s);
        QCOMPARE(env.ctx->settings.text(Setting::SmtpServer), u"mail.example.org"_s);
        // Only the row at the cap leaves an SMTP password, of 1024 'p's; the refused rows leave
        // none.
        QCOMPARE(StoredPasswords::read(env.ctx->registry, StoredPassword::Smtp),
                 exitCode == 0 ? QString(1024, u'p') : QString());
        // The refused 5000-character user name was not saved, so the user stays empty.
        QCOMPARE(env.ctx->settings.text(Setting::SmtpUser), QString());
    }

    // A settings file larger than the reader takes is no empty one: a change is refused and the file kept.
    void aSettingsFileThatCannotBeReadIsNotReplaced()
    {
        TestEnv env;
        env.ctx->settings.setText(Setting::SmtpServer, u"mail.example.org"_s);
        const QString file = settingsFileWith(env, "mail.example.org");
        QVERIFY(!file.isEmpty());
        const QByteArray content = TestEnv::readFile(file);
        // 65 << 20 is 68157440 bytes. Growing the file keeps its original bytes at the front, so
        // only the size makes it unreadable.
        QVERIFY(QFile::resize(file, 65 << 20)); // past the reader's limit, the settings in front

        // Both the set command and the password command are tried against the same unreadable
        // file.
        for (const QStringList& args :
             {QStringList{u"set"_s, u"SMTPUser"_s, u"anna"_s}, QStringList{u"password"_s, u"encryption"_s}}) {
            const Result result = runProgram(QStringList{u"--settings"_s} + args, "neu\n");
            // Exit code 1 here, unlike the 2 of a refused value. The file path and standard error
            // are printed when the check fails.
            QVERIFY2(result.exitCode == 1, qPrintable(file + u' ' + result.err));
            QVERIFY2(result.err.contains(u"The settings file cannot be read and stays unchanged; nothing was saved: "_s +
                                         file),
                     qPrintable(result.err));
            // The file is neither rewritten nor truncated: its size is unchanged after each
            // attempt.
            QCOMPARE(QFileInfo(file).size(), qint64(65 << 20));
        }
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The first content.size() bytes still equal the settings written at the start.
        QCOMPARE(kept.read(content.size()), content);
    }
};

void TestSettingsCommand::listsValuesAndOnlyWhetherPasswordsAreSet()
{
    TestEnv env;
    env.ctx->settings.setText(Setting::SmtpServer, u"mail.example.org:587"_s);
    // A password whose text must never appear in the listing.
    StoredPasswords::store(env.ctx->registry, StoredPassword::Smtp, u"Geheim-123"_s);

    const Result result = runProgram({u"--settings"_s, u"list"_s});

    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split(u'\n');
    QVERIFY(lines.contains(u"SMTP=mail.example.org:587"_s));
    // A password lists only as set or not set. LOCAL has none stored, so it lists as not set.
    QVERIFY(lines.contains(u"SMTPPW=set"_s));
    QVERIFY(lines.contains(u"LOCAL=not set"_s));
    // MailEncoding was never written, and it lists as 27.
    QVERIFY(lines.contains(u"MailEncoding=27"_s));
    // Searches the whole output, not just whole lines, for any part of the password.
    QVERIFY(!result.out.contains(u"Geheim"_s));
}

// A refused value leaves the stored one as it was and names every settable setting.
void TestSettingsCommand::setChecksNameAndValue_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stored"); // SMTPAuth, MailEncoding, FTPSAuth, LogFileEmailTo, SMTP afterwards
    // The state when the command changes nothing: the two texts written before the run, and 0, 27
    // and 0 for the numbers left unset.
    const QString before = u"0 27 0 old@example.org mail.example.org"_s;
    QTest::newRow("flag") << QStringList{u"set"_s, u"SMTPAuth"_s, u"1"_s} << 0
                          << u"1 27 0 old@example.org mail.example.org"_s;
    // SMTPAuth takes 1 but not 2. A refused row expects the state before the run, unchanged.
    QTest::newRow("flag out of range") << QStringList{u"set"_s, u"SMTPAuth"_s, u"2"_s} << 2 << before;
    QTest::newRow("encoding") << QStringList{u"set"_s, u"MailEncoding"_s, u"24"_s} << 0
                              << u"0 24 0 old@example.org mail.example.org"_s;
    // MailEncoding takes 24, but neither 28 nor text.
    QTest::newRow("encoding beyond the table") << QStringList{u"set"_s, u"MailEncoding"_s, u"28"_s} << 2 << before;
    QTest::newRow("number no number") << QStringList{u"set"_s, u"MailEncoding"_s, u"utf-8"_s} << 2 << before;
    QTest::newRow("FTP security") << QStringList{u"set"_s, u"FTPSAuth"_s, u"8"_s} << 0
                                  << u"0 27 8 old@example.org mail.example.org"_s;
    // FTPSAuth takes 8 but not 5.
    QTest::newRow("FTP security other") << QStringList{u"set"_s, u"FTPSAuth"_s, u"5"_s} << 2 << before;
    // The name is matched without regard to case. The text keeps its blank, which shows as '_' in
    // the stored column.
    QTest::newRow("text, name in other case")
        << QStringList{u"set"_s, u"logfileemailto"_s, u"a@example.org, b@example.org"_s} << 0
        << u"0 27 0 a@example.org,_b@example.org mail.example.org"_s;
    // A line break inside a text value is refused.
    QTest::newRow("text with line break")
        << QStringList{u"set"_s, u"LogFileEmailTo"_s, u"a@x.org\nb@x.org"_s} << 2 << before;
    // The port after the colon must be a number.
    QTest::newRow("server with bad port") << QStringList{u"set"_s, u"SMTP"_s, u"mail:smtp"_s} << 2 << before;
    // The set command refuses password settings; passwords go through the password command.
    QTest::newRow("password") << QStringList{u"set"_s, u"SMTPPW"_s, u"secret"_s} << 2 << before;
    QTest::newRow("unknown name") << QStringList{u"set"_s, u"NoSuchSetting"_s, u"1"_s} << 2 << before;
    // With only two arguments this row is refused with exit code 2, and the message check below is
    // skipped for it.
    QTest::newRow("missing value") << QStringList{u"set"_s, u"SMTPAuth"_s} << 2 << before;
}

void TestSettingsCommand::setChecksNameAndValue()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stored);
    TestEnv env;
    env.ctx->settings.setText(Setting::LogMailTo, u"old@example.org"_s);
    env.ctx->settings.setText(Setting::SmtpServer, u"mail.example.org"_s);

    const Result result = runProgram(QStringList{u"--settings"_s} + args);

    QCOMPARE(result.exitCode, exitCode);
    // Reads back through a restarted context, so the comparison sees what the child stored.
    env.restartContext();
    const Settings& settings = env.ctx->settings;
    // Builds the same five values in the order of the stored column. Blanks inside LogMailTo
    // become '_' so they cannot be taken for the separator.
    const QString now =
        QStringList{QString::number(settings.number(Setting::SmtpAuth)),
                    QString::number(settings.number(Setting::MailEncoding)),
                    QString::number(settings.number(Setting::FtpSecurity)),
                    settings.text(Setting::LogMailTo).replace(u' ', u'_'), settings.text(Setting::SmtpServer)}
            .join(u' ');
    QCOMPARE(now, stored);
    // A refusal that has both a name and a value must list the settable names. The missing-value
    // row has only two arguments and is not checked.
    if (exitCode == 2 && args.size() == 3)
        QVERIFY2(result.err.contains(u"LogFileEmailTo, MailEncoding, SMTP"_s), qPrintable(result.err));
}

// The first line of a pipe is the password: stored in its stored form (never in the clear in the settings
// file), and what the program reads back.
void TestSettingsCommand::passwordFromPipeIsStoredInItsStoredForm_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("password");
    QTest::newRow("encryption") << u"encryption"_s << int(StoredPassword::Encryption);
    QTest::newRow("ftp") << u"ftp"_s << int(StoredPassword::Ftp);
    QTest::newRow("smtp") << u"SMTP"_s << int(StoredPassword::Smtp);
}

void TestSettingsCommand::passwordFromPipeIsStoredInItsStoredForm()
{
    QFETCH(QString, kind);
    QFETCH(int, password);
    TestEnv env;

    // Only the first line is the password, so the second line must not end up in it. The umlaut
    // checks the UTF-8 round trip.
    const Result result = runProgram({u"--settings"_s, u"password"_s, kind}, "Klartext Pässwort\nsecond line\n");

    QCOMPARE(result.exitCode, 0);
    // The clear text of the password appears in no settings file.
    QVERIFY(!settingsFiles(env).contains("Klartext"));
    env.restartContext();
    QCOMPARE(StoredPasswords::read(env.ctx->registry, StoredPassword(password)), u"Klartext Pässwort"_s);
}

void TestSettingsCommand::emptyInputKeepsThePassword()
{
    TestEnv env;
    StoredPasswords::store(env.ctx->registry, StoredPassword::Encryption, u"bisher"_s);

    // No input at all, and an empty first line, give no password. "tape" is no kind the command
    // knows. Each of the three is refused with exit code 2.
    QCOMPARE(runProgram({u"--settings"_s, u"password"_s, u"encryption"_s}, "").exitCode, 2);
    QCOMPARE(runProgram({u"--settings"_s, u"password"_s, u"encryption"_s}, "\n").exitCode, 2);
    QCOMPARE(runProgram({u"--settings"_s, u"password"_s, u"tape"_s}, "x\n").exitCode, 2);

    env.restartContext();
    QCOMPARE(StoredPasswords::read(env.ctx->registry, StoredPassword::Encryption), u"bisher"_s);
}

// The set-up of the README on a server: the run mails its log, logging in with the password from a pipe, which
// no file holds in the clear; with the mail server gone the run still succeeds and says once why the log was
// not mailed.
void TestSettingsCommand::aServerSetUpOnTheCommandLineGetsTheLogOfARun()
{
    // A recording server that accepts only this user and password, with plain login.
    auto server = std::make_unique<SmtpRecorder>(
        QStringList{u"--user"_s, u"backup"_s, u"--password"_s, u"Mail-Geheimnis"_s, u"--plain-login"_s});
    if (!server->isRunning())
        QSKIP(qPrintable(u"the test mail server (python3-aiosmtpd) does not start: "_s + server->error()));
    TestEnv env;
    env.writeFile(u"Quelle/a.txt"_s, "Inhalt");
    QVERIFY(QDir().mkpath(env.path(u"Ziel"_s)));
    loadBackupSet(*env.ctx, QString(), true, true, QString());
    JobItem item;
    item.backupFrom = env.path(u"Quelle/"_s);
    item.backupTo = env.path(u"Ziel/"_s);
    item.includeSubFolders = true;
    item.checked = true;
    // A job of one checked item that copies the source folder, with its subfolders, into the
    // target folder.
    JobItems::addItem(*env.ctx->job.table, item);
    const QString job = env.path(u"Auftrag.qvb"_s);
    // The saved job file that both /start runs execute.
    QVERIFY(saveBackupSet(*env.ctx, job));
    const QList<QStringList> setUp{{u"LoggingOn"_s, u"1"_s},
                                   {u"LogFileEmail"_s, u"1"_s},
                                   {u"LogFileEmailTo"_s, u"eva@example.net"_s},
                                   {u"SMTP"_s, u"127.0.0.1:"_s + QString::number(server->port())},
                                   {u"SMTPAuth"_s, u"1"_s},
                                   {u"SMTPUser"_s, u"backup"_s}};
    // Each setting is saved by a child run of its own, and every one must be accepted.
    for (const QStringList& setting : setUp)
        QCOMPARE(runProgram(QStringList{u"--settings"_s, u"set"_s} + setting).exitCode, 0);
    // The SMTP password arrives only through standard input, never on a command line.
    QCOMPARE(runProgram({u"--settings"_s, u"password"_s, u"smtp"_s}, "Mail-Geheimnis\n").exitCode, 0);

    const Result mailed = runProgram({u"/start"_s, job});
    QCOMPARE(mailed.exitCode, 0);
    const QList<QJsonObject> received = server->received();
    // Exactly one mail for the run.
    QCOMPARE(received.size(), 1);
    // No sender is set, so the envelope sender is the recipient.
    QCOMPARE(received[0][u"mail_from"_s].toString(), u"eva@example.net"_s);
    QCOMPARE(received[0][u"login"_s].toString(), u"backup"_s);
    const QString body = received[0][u"body"_s].toString();
    // The subject is the body's first line; lines in the body end in CRLF.
    QCOMPARE(received[0][u"subject"_s].toString(), body.section(u"\r\n"_s, 0, 0));
    QVERIFY2(body.contains(env.path(u"Quelle/"_s)), qPrintable(body));

    // Stopping the server makes delivery fail in the second run.
    server.reset();
    const Result notMailed = runProgram({u"/start"_s, job});
    // A failed delivery does not make the run fail.
    QCOMPARE(notMailed.exitCode, 0);
    // The reason is told only once, naming the recipient in quotes.
    QCOMPARE(notMailed.err.count(u"'eva@example.net'"_s), 1);
    // Every file in the test directory, hidden ones included, is searched for the SMTP password.
    QDirIterator files(env.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QVERIFY2(!TestEnv::readFile(file).contains("Mail-Geheimnis"), qPrintable(file)); // logs, trace, settings
    }
}

QTEST_GUILESS_MAIN(TestSettingsCommand)
#include "tst_settingscommand.moc"
