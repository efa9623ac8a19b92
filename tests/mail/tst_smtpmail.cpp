#include "SmtpRecorder.h"
#include "TestEnv.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MailSettings.h"
#include "mail/SmtpLogMailer.h"
#include "platform/MailExchangers.h"
#include "store/Registry.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Mail exchangers from a table instead of the DNS.
class TableExchangers final : public MailExchangers {
public:
    explicit TableExchangers(QHash<QString, QStringList> table) : m_table(std::move(table)) {}
    QStringList hostsFor(const QString& domain) override { return m_table.value(domain); }

private:
    QHash<QString, QStringList> m_table;
};

QStringList asStrings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

QString lfOnly(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s);
}
} // namespace

class TestSmtpMail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sendsThroughServer_data();
    void sendsThroughServer();
    void secureConnectionsAndLogin_data();
    void secureConnectionsAndLogin();
    void failureIsToldOnceAndDoesNotFailTheRun_data();
    void failureIsToldOnceAndDoesNotFailTheRun();
    void deliversToEachRecipientsExchangerWithoutServer();
    void badRecipientsAreNamedAndTheOthersGetTheMail();

private:
    // A mailer on env's settings that trusts the test certificate, with mail exchangers from table.
    std::unique_ptr<SmtpLogMailer> mailer(TestEnv& env, QHash<QString, QStringList> table = {}, int directPort = 25);
    QStringList tlsOptions() const { return {u"--cert"_s, m_cert, u"--key"_s, m_key}; }

    QTemporaryDir m_certFolder;
    QString m_cert;
    QString m_key;
};

void TestSmtpMail::initTestCase()
{
    SmtpRecorder probe;
    if (!probe.isRunning())
        QSKIP(qPrintable(u"the test mail server (python3-aiosmtpd) does not start: "_s + probe.error()));
    m_cert = m_certFolder.filePath(u"cert.pem"_s);
    m_key = m_certFolder.filePath(u"key.pem"_s);
    const int made =
        QProcess::execute(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
                                         m_key, u"-out"_s, m_cert, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s,
                                         u"-addext"_s, u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s});
    QCOMPARE(made, 0);
}

std::unique_ptr<SmtpLogMailer> TestSmtpMail::mailer(TestEnv& env, QHash<QString, QStringList> table, int directPort)
{
    auto transport = std::make_unique<CurlSmtpTransport>();
    transport->trustOnly(m_cert);
    return std::make_unique<SmtpLogMailer>(*env.ctx, std::move(transport),
                                           std::make_unique<TableExchangers>(std::move(table)),
                                           SmtpLogMailer::Options{directPort});
}

// One mail to the whole recipient list: a sender with a display name, recipients with blanks, semicolons and
// a quoted display name holding a comma and umlauts; the body in the chosen charset when that holds it, in
// UTF-8 otherwise.
void TestSmtpMail::sendsThroughServer_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("charset");
    QTest::newRow("Western European") << u"Sicherung Büro 13.12.\nGrüße: 3 Dateien"_s << 27 << u"windows-1252"_s;
    QTest::newRow("a letter it lacks") << u"Sicherung Büro\nПапка: 3 Dateien"_s << 27 << u"utf-8"_s;
    QTest::newRow("Cyrillic") << u"Sicherung\nПапка: 3"_s << 12 << u"windows-1251"_s;
}

void TestSmtpMail::sendsThroughServer()
{
    QFETCH(QString, body);
    QFETCH(int, encoding);
    QFETCH(QString, charset);
    SmtpRecorder server;
    TestEnv env;
    MailSettings settings;
    settings.from = u"\"Prüfer, Max\" <max@example.org>"_s;
    settings.to = u"\"Müller, Hans\" <hans@example.org>; eva@example.net ,"_s;
    settings.server = u"127.0.0.1:"_s + QString::number(server.port());
    settings.encoding = encoding;
    settings.save(env.ctx->registry);

    mailer(env)->sendMail(body, body.section(u'\n', 0, 0), QString());

    QCOMPARE(env.ui.boxes.size(), 0);
    const QList<QJsonObject> received = server.received();
    QCOMPARE(received.size(), 1);
    const QJsonObject& mail = received.first();
    QCOMPARE(mail[u"mail_from"_s].toString(), u"max@example.org"_s);
    QCOMPARE(asStrings(mail[u"rcpt_tos"_s]), (QStringList{u"hans@example.org"_s, u"eva@example.net"_s}));
    QCOMPARE(mail[u"from"_s].toString(), u"Prüfer, Max <max@example.org>"_s);
    QVERIFY2(mail[u"to"_s].toString().contains(u"Müller, Hans"_s), qPrintable(mail[u"to"_s].toString()));
    QCOMPARE(mail[u"subject"_s].toString(), body.section(u'\n', 0, 0));
    QCOMPARE(mail[u"charset"_s].toString(), charset);
    QCOMPARE(lfOnly(mail[u"body"_s].toString()), body);
    QVERIFY(!mail[u"date"_s].toString().isEmpty());
}

// STARTTLS whenever the server offers it, SMTPS on its port, and the login, with the password from its
// stored form.
void TestSmtpMail::secureConnectionsAndLogin_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("requireTls");
    QTest::newRow("STARTTLS offered") << QStringList() << u""_s << false;
    QTest::newRow("STARTTLS required") << QStringList() << u""_s << true;
    QTest::newRow("SMTPS") << QStringList{u"--implicit-tls"_s} << u"smtps://"_s << false;
}

void TestSmtpMail::secureConnectionsAndLogin()
{
    QFETCH(QStringList, options);
    QFETCH(QString, scheme);
    QFETCH(bool, requireTls);
    SmtpRecorder server(tlsOptions() + options + QStringList{u"--user"_s, u"backup"_s, u"--password"_s, u"pä ss"_s});
    TestEnv env;
    MailSettings settings;
    settings.to = u"eva@example.net"_s;
    settings.server = scheme + u"127.0.0.1:"_s + QString::number(server.port());
    settings.authenticate = true;
    settings.user = u"backup"_s;
    settings.password = u"pä ss"_s;
    settings.secure = requireTls;
    settings.save(env.ctx->registry);

    mailer(env)->sendMail(u"Protokoll"_s, u"Betreff"_s, QString());

    QVERIFY2(env.ui.boxes.isEmpty(), qPrintable(env.ui.boxes.value(0).text));
    const QList<QJsonObject> received = server.received();
    QCOMPARE(received.size(), 1);
    QVERIFY(received.first()[u"tls"_s].toBool());
    QCOMPARE(received.first()[u"login"_s].toString(), u"backup"_s);
    QCOMPARE(received.first()[u"mail_from"_s].toString(), u"eva@example.net"_s); // no sender: the recipient
}

// A server that refuses the login, one whose certificate is not trusted, one that drops the connection and one
// that is not there: during a run one message row says why, offers the mail options and does not count as an
// error of the run.
void TestSmtpMail::failureIsToldOnceAndDoesNotFailTheRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("login refused") << u"login"_s;
    QTest::newRow("untrusted certificate") << u"certificate"_s;
    QTest::newRow("connection dropped") << u"drop"_s;
    QTest::newRow("nobody listens") << u"absent"_s;
}

void TestSmtpMail::failureIsToldOnceAndDoesNotFailTheRun()
{
    QFETCH(QString, kind);
    QStringList options;
    if (kind == u"login"_s)
        options = tlsOptions() + QStringList{u"--user"_s, u"backup"_s, u"--password"_s, u"right"_s};
    else if (kind == u"certificate"_s)
        options = tlsOptions();
    else if (kind == u"drop"_s)
        options = {u"--drop"_s};
    auto server = std::make_unique<SmtpRecorder>(options);
    const int port = server->port();
    if (kind == u"absent"_s)
        server.reset();
    TestEnv env;
    MailSettings settings;
    settings.to = u"eva@example.net"_s;
    settings.server = u"127.0.0.1:"_s + QString::number(port);
    settings.authenticate = kind == u"login"_s;
    settings.user = u"backup"_s;
    settings.password = u"wrong"_s;
    settings.save(env.ctx->registry);
    env.ctx->run.backupRunning = true;

    auto sender = mailer(env);
    if (kind == u"certificate"_s) {
        auto transport = std::make_unique<CurlSmtpTransport>(); // trusts the system's authorities only
        sender = std::make_unique<SmtpLogMailer>(*env.ctx, std::move(transport),
                                                 std::make_unique<TableExchangers>(QHash<QString, QStringList>{}),
                                                 SmtpLogMailer::Options{});
    }
    sender->sendMail(u"Protokoll"_s, u"Betreff"_s, QString());

    QCOMPARE(env.ui.runMessages.size(), 1);
    const RunMessage& message = env.ui.runMessages.first();
    QVERIFY2(message.text.startsWith(u"Fehler beim senden der Email an 'eva@example.net': "_s),
             qPrintable(message.text));
    QVERIFY2(message.text.size() > 55, qPrintable(message.text)); // the reason follows
    QCOMPARE(message.kind, 1);
    QCOMPARE(env.ctx->run.backupErrors, 0);
    if (server)
        QCOMPARE(server->received().size(), 0);
}

// Without a server each recipient gets a mail of their own from their domain's first exchanger that takes it;
// a domain without one is told by name and the others still get theirs.
void TestSmtpMail::deliversToEachRecipientsExchangerWithoutServer()
{
    SmtpRecorder exchanger;
    TestEnv env;
    MailSettings settings;
    settings.from = u"backup@example.org"_s;
    settings.to = u"hans@a.test, Eva <eva@b.test>, otto@nomail.test"_s;
    settings.save(env.ctx->registry);
    const QHash<QString, QStringList> table{{u"a.test"_s, {u"127.0.0.1"_s}},
                                            {u"b.test"_s, {u"unreachable.invalid"_s, u"127.0.0.1"_s}}};

    mailer(env, table, exchanger.port())->sendMail(u"Protokoll"_s, u"Betreff"_s, QString());

    const QList<QJsonObject> received = exchanger.received();
    QCOMPARE(received.size(), 2);
    QCOMPARE(asStrings(received[0][u"rcpt_tos"_s]), QStringList{u"hans@a.test"_s});
    QCOMPARE(asStrings(received[1][u"rcpt_tos"_s]), QStringList{u"eva@b.test"_s});
    QCOMPARE(received[1][u"to"_s].toString(), u"Eva <eva@b.test>"_s);
    QCOMPARE(env.ui.boxes.size(), 1);
    QVERIFY2(env.ui.boxes.first().text.startsWith(u"Failed to delivery LOG to otto@nomail.test: "_s),
             qPrintable(env.ui.boxes.first().text));
}

// An address that cannot go into the envelope is named once and the others get the mail; the job's own
// recipient replaces the stored ones; a line break in the subject makes no header of its own; nothing at all
// to send to, and a sender that is no address, are said as well.
void TestSmtpMail::badRecipientsAreNamedAndTheOthersGetTheMail()
{
    SmtpRecorder server;
    TestEnv env;
    MailSettings settings;
    settings.to = u"stored@example.org"_s;
    settings.from = u"backup@example.org"_s;
    settings.server = u"127.0.0.1:"_s + QString::number(server.port());
    settings.save(env.ctx->registry);

    mailer(env)->sendMail(u"Protokoll"_s, u"Betreff\r\nBcc: x@example.com"_s,
                          u"hans at example.org, eva@example.net"_s);
    mailer(env)->sendMail(u"Protokoll"_s, u"Betreff"_s, u" ; , "_s);
    settings.from = u"Backup <backup at example.org>"_s;
    settings.save(env.ctx->registry);
    mailer(env)->sendMail(u"Protokoll"_s, u"Betreff"_s, QString());

    const QList<QJsonObject> received = server.received();
    QCOMPARE(received.size(), 1);
    QCOMPARE(asStrings(received[0][u"rcpt_tos"_s]), QStringList{u"eva@example.net"_s});
    QVERIFY(!received[0][u"subject"_s].toString().contains(u'\n')); // no header of its own
    QCOMPARE(env.ui.boxes.size(), 3);
    QVERIFY2(env.ui.boxes[0].text.contains(u"'hans at example.org"_s), qPrintable(env.ui.boxes[0].text));
    QVERIFY2(env.ui.boxes[1].text.contains(u"kein Empfänger"_s), qPrintable(env.ui.boxes[1].text));
    QVERIFY2(env.ui.boxes[2].text.contains(u"\"backup at example.org\""_s), qPrintable(env.ui.boxes[2].text));
}

QTEST_GUILESS_MAIN(TestSmtpMail)
#include "tst_smtpmail.moc"
