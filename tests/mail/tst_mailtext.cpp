/*
 * Table-driven checks of the mail text helpers, with no dialog involved: splitting a sender into
 * name and address, splitting a recipient list, reading the server setting into host, port and TLS
 * mode, and encoding header words. Each _data slot supplies rows that the slot of the same name
 * without the suffix runs one by one, and QTEST compares against the named column.
 */
#include "mail/MailAddresses.h"
#include "mail/MailSettings.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestMailText : public QObject {
    Q_OBJECT

private slots:
    void splitsSender_data();
    void splitsSender();
    void splitsRecipients_data();
    void splitsRecipients();
    void readsServerSetting_data();
    void readsServerSetting();
    void encodesHeaderWords();
};

void TestMailText::splitsSender_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("name and address") << u"Hans Muster <hans@example.org>"_s << u"Hans Muster"_s
                                      << u"hans@example.org"_s;
    QTest::newRow("quoted name with comma")
        << u"\"Muster, Hans\" <hans@example.org>"_s << u"Muster, Hans"_s << u"hans@example.org"_s;
    // Blanks around the address and a trailing semicolon are dropped, and the name stays empty.
    QTest::newRow("bare address") << u" hans@example.org;"_s << u""_s << u"hans@example.org"_s;
    QTest::newRow("quoted address") << u"'hans@example.org'"_s << u""_s << u"hans@example.org"_s;
}

void TestMailText::splitsSender()
{
    QFETCH(QString, sender);
    const Mailbox mailbox = MailAddresses::splitSender(sender);
    QTEST(mailbox.name, "name");
    QTEST(mailbox.address, "address");
}

void TestMailText::splitsRecipients_data()
{
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("commas and blanks") << u" a@x.org ,b@y.org,"_s << QStringList{u"a@x.org"_s, u"b@y.org"_s};
    QTest::newRow("semicolons") << u"a@x.org; b@y.org"_s << QStringList{u"a@x.org"_s, u"b@y.org"_s};
    QTest::newRow("comma inside quotes") << u"\"Muster, Hans\" <h@x.org>, b@y.org"_s
                                         << QStringList{u"\"Muster, Hans\" <h@x.org>"_s, u"b@y.org"_s};
    // Pieces that are empty after trimming are left out, so input made only of separators yields
    // an empty list.
    QTest::newRow("only separators") << u" , ; "_s << QStringList{};
}

void TestMailText::splitsRecipients()
{
    QFETCH(QString, recipients);
    QTEST(MailAddresses::splitRecipients(recipients), "pieces");
}

void TestMailText::readsServerSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("implicitTls");
    // Without a port the default 25 is used; port 465 alone, or the smtps scheme, selects TLS from
    // the start.
    QTest::newRow("host") << u"mail.example.org"_s << true << u"mail.example.org"_s << 25 << false;
    QTest::newRow("host:port") << u"mail.example.org:587"_s << true << u"mail.example.org"_s << 587 << false;
    QTest::newRow("port 465 is SMTPS") << u"mail.example.org:465"_s << true << u"mail.example.org"_s << 465 << true;
    QTest::newRow("smtps scheme") << u"smtps://mail.example.org"_s << true << u"mail.example.org"_s << 465 << true;
    QTest::newRow("IPv6 with port") << u"[::1]:2525"_s << true << u"::1"_s << 2525 << false;
    // Rows that are not valid expect no result, and the slot returns before looking at host and
    // port.
    QTest::newRow("port no number") << u"mail.example.org:smtp"_s << false << u""_s << 0 << false;
    QTest::newRow("port too large") << u"mail.example.org:70000"_s << false << u""_s << 0 << false;
    QTest::newRow("blank inside") << u"mail example.org"_s << false << u""_s << 0 << false;
}

void TestMailText::readsServerSetting()
{
    QFETCH(QString, setting);
    QFETCH(bool, valid);
    const std::optional<SmtpServer> server = smtpServerOf(setting, false);
    QCOMPARE(server.has_value(), valid);
    if (!server)
        return;
    QTEST(server->host, "host");
    QTEST(server->port, "port");
    QTEST(server->implicitTls, "implicitTls");
}

// Display names and subjects outside printable ASCII go as encoded words that hold whole characters and keep
// each line short; names with separators are quoted.
void TestMailText::encodesHeaderWords()
{
    // The comma forces quoting of the name, and the inner quotes are escaped with backslashes.
    QCOMPARE(MailAddresses::headerMailbox({u"Muster, \"Hans\""_s, u"h@x.org"_s}),
             QByteArray("\"Muster, \\\"Hans\\\"\" <h@x.org>"));
    // Forty ü characters take 80 UTF-8 bytes and the emoji 4 more, 84 in all. One encoded word of
    // at most 75 characters leaves 63 for Base64 after the 12 framing characters, so the text has
    // to be split over several lines.
    const QString longName = QString(40, u'\u00FC') + u"\U0001F600"_s;
    const QByteArray encoded = MailAddresses::headerText(longName);
    QString decoded;
    // Each line is trimmed of folding whitespace and decoded on its own; a character cut between
    // two words would not decode back, so the joined result would differ from the input.
    for (const QByteArray& line : encoded.split('\n')) {
        const QByteArray word = line.trimmed();
        QVERIFY(word.size() <= 75);
        QVERIFY(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // Skips the 10 characters of "=?UTF-8?B?" and drops the closing "?=" to leave only the
        // Base64 part.
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    QCOMPARE(decoded, longName);
}

QTEST_GUILESS_MAIN(TestMailText)
#include "tst_mailtext.moc"
