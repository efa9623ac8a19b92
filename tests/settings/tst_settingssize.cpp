// "qvsafe --settings" on the real program with values far too long for a settings file, and a settings file that
// cannot be read: every setting stays.
#include "TestEnv.h"
#include "store/Settings.h"
#include "store/StoredPasswords.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
struct Result {
    int exitCode = -1;
    QString err;
};

// Runs the real program without a display in the test's environment, with input on standard input (a pipe).
Result runProgram(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), QStringList{u"--settings"_s} + args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// The settings file that holds text.
QString settingsFileWith(const TestEnv& env, const QByteArray& text)
{
    QDirIterator files(env.path(), {u"*.reg"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (TestEnv::readFile(file).contains(text))
            return file;
    }
    return {};
}
} // namespace

class TestSettingsSize : public QObject {
    Q_OBJECT

private slots:
    // A password or value beyond its cap is refused with the cap named; one at the cap is stored. Nothing else
    // changes.
    void overlongValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("piped password of 2 MB")
            << QStringList{u"password"_s, u"smtp"_s} << QByteArray(2 << 20, 'p') + '\n' << 2
            << u"The password is longer than 1024 characters; SMTPPW stays unchanged."_s;
        QTest::newRow("password without a line end") << QStringList{u"password"_s, u"smtp"_s}
                                                     << QByteArray(1025, 'p') << 2 << u"longer than 1024"_s;
        QTest::newRow("password at the cap") << QStringList{u"password"_s, u"smtp"_s} << QByteArray(1024, 'p') + '\n'
                                             << 0 << QString();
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
        StoredPasswords::store(env.ctx->registry, StoredPassword::Encryption, u"Schlüssel"_s);
        env.ctx->settings.setText(Setting::SmtpServer, u"mail.example.org"_s);

        const Result result = runProgram(args, input);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        env.restartContext();
        QCOMPARE(StoredPasswords::read(env.ctx->registry, StoredPassword::Encryption), u"Schlüssel"_s);
        QCOMPARE(env.ctx->settings.text(Setting::SmtpServer), u"mail.example.org"_s);
        QCOMPARE(StoredPasswords::read(env.ctx->registry, StoredPassword::Smtp),
                 exitCode == 0 ? QString(1024, u'p') : QString());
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
        QVERIFY(QFile::resize(file, 65 << 20)); // past the reader's limit, the settings in front

        for (const QStringList& args :
             {QStringList{u"set"_s, u"SMTPUser"_s, u"anna"_s}, QStringList{u"password"_s, u"encryption"_s}}) {
            const Result result = runProgram(args, "neu\n");
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.err.contains(u"The settings file cannot be read and stays unchanged; nothing was saved: "_s +
                                         file),
                     qPrintable(result.err));
            QCOMPARE(QFileInfo(file).size(), qint64(65 << 20));
        }
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.read(content.size()), content);
    }
};

QTEST_GUILESS_MAIN(TestSettingsSize)
#include "tst_settingssize.moc"
