/*
 * Tests PasswordForm, which turns a password into stored bytes under a per-routine key and an
 * internal password, and turns those bytes back. The round trips cover non-ASCII, empty,
 * comma-filled and long passwords. A fixed byte string checks that a form already stored still
 * decodes. Damaged inputs check that unscrambling keeps the characters it can recover, or gives an
 * empty string. encrypted builds such inputs by passing chosen text straight to Crypto, skipping
 * PasswordForm's own encoding. internalPassword is checked to read a replacement key from the
 * settings.
 */
#include "TestEnv.h"
#include "store/PasswordForm.h"
#include "store/Registry.h"
#include "util/Crypto.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// This is the internal password that internalPassword returns while the settings hold no
// PasswordFormKey, as internalPasswordFromSettings shows.
const QString internal = u"QvSafeStore48611"_s;

// The encrypted form of a text under the internal password, as a damaged or foreign store would hold it.
QByteArray encrypted(const QString& text)
{
    // Each call starts a fresh Crypto session before it encrypts.
    Crypto crypto;
    crypto.startSession();
    return crypto.encryptString(text, internal);
}
} // namespace

class TestPasswordForm : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void knownStoredForm();
    void scramblesDiffer();
    void wrongKeysDoNotGiveThePassword();
    void damagedInput_data();
    void damagedInput();
    void internalPasswordFromSettings();
};

void TestPasswordForm::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("routineKey");
    QTest::addRow("ascii FTPCRT") << u"Geheim123!"_s << PasswordForm::KeyFTPCRT;
    QTest::addRow("umlauts LOCAL") << u"Päßwörtér"_s << PasswordForm::KeyLOCAL;
    QTest::addRow("emoji SMTPPW") << u"pw🔑€漢字"_s << PasswordForm::KeySMTPPW;
    QTest::addRow("commas and digits") << u",1,,2,"_s << PasswordForm::KeyLOCAL;
    QTest::addRow("long") << QString(500, u'Z') << PasswordForm::KeyFTPCRT;
    QTest::addRow("empty") << QString() << PasswordForm::KeySMTPPW;
}

void TestPasswordForm::roundTrip()
{
    QFETCH(QString, password);
    QFETCH(int, routineKey);
    // The same routine key and internal password are used both ways, so the password must come
    // back unchanged, including the empty one.
    const QByteArray stored = PasswordForm::scramblePassword(password, routineKey, internal);
    QCOMPARE(PasswordForm::unscramblePassword(stored, routineKey, internal), password);
}

void TestPasswordForm::knownStoredForm()
{
    // Stored data must stay readable across versions. Computed with scripts/kat_rc4.py: "Ab" under the key
    // 2309 is the text "150085,452564,", encrypted with salt 15..1f under "QvSafeStore48611".
    const QByteArray stored = QByteArray::fromHex("15161718191a1b1c1d1e1f00fa660c4a9874ce727c774d143adbc94aa4");
    QCOMPARE(PasswordForm::unscramblePassword(stored, PasswordForm::KeyLOCAL, internal), u"Ab"_s);
}

void TestPasswordForm::scramblesDiffer()
{
    const QByteArray first = PasswordForm::scramblePassword(u"Geheim"_s, PasswordForm::KeyLOCAL, internal);
    const QByteArray second = PasswordForm::scramblePassword(u"Geheim"_s, PasswordForm::KeyLOCAL, internal);
    // Two scrambles of the same input differ, so each stored form carries something random, the
    // salt in the knownStoredForm comment. The plain password never shows in the bytes.
    QVERIFY(first != second);
    QVERIFY(!first.contains("Geheim"));
}

void TestPasswordForm::wrongKeysDoNotGiveThePassword()
{
    const QByteArray stored = PasswordForm::scramblePassword(u"Geheim"_s, PasswordForm::KeyFTPCRT, internal);
    // Either a wrong internal password or a wrong routine key must fail to give the password back.
    // Any other result is accepted.
    QVERIFY(PasswordForm::unscramblePassword(stored, PasswordForm::KeyFTPCRT, u"anderes"_s) != u"Geheim"_s);
    QVERIFY(PasswordForm::unscramblePassword(stored, PasswordForm::KeySMTPPW, internal) != u"Geheim"_s);
}

void TestPasswordForm::damagedInput_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("password");
    const QByteArray good = PasswordForm::scramblePassword(u"Ab"_s, PasswordForm::KeyFTPCRT, internal);
    QTest::addRow("empty") << QByteArray() << QString();
    QTest::addRow("no separator") << QByteArray("just some bytes") << QString();
    QTest::addRow("separator only") << Crypto::Separator << QString();
    QTest::addRow("cut inside the salt") << good.left(5) << QString();
    // A cut inside the cipher keeps the characters of the numbers that were read whole, here "A".
    QTest::addRow("cipher cut after the first number") << good.left(12 + 3 + 7) << u"A"_s;
    // Decoding stops at the first field that is no number and keeps what came before it.
    QTest::addRow("garbage after a number") << encrypted(u"110695,xyz,340,"_s) << u"A"_s;
    // A negative number, one too large to read or one beyond the last code point gives an empty
    // result, not a partial one.
    QTest::addRow("negative number") << encrypted(u"-110695,"_s) << QString();
    QTest::addRow("number too large to read") << encrypted(u"99999999999999999999999,"_s) << QString();
    QTest::addRow("beyond the last code point") << encrypted(u"9223372036854775807,"_s) << QString();
    // A last number without a trailing comma still counts.
    QTest::addRow("no trailing comma") << encrypted(u"110695"_s) << u"A"_s;
}

void TestPasswordForm::damagedInput()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, password);
    QCOMPARE(PasswordForm::unscramblePassword(stored, PasswordForm::KeyFTPCRT, internal), password);
}

void TestPasswordForm::internalPasswordFromSettings()
{
    TestEnv env;
    Registry& registry = env.ctx->registry;
    QCOMPARE(PasswordForm::internalPassword(registry), internal);

    // The key is written under the settings root in RegKeys::Settings. internalPassword then
    // returns it instead of the built-in one, and a scramble made with it unscrambles under that
    // text.
    registry.setTextValue(registry.settingsRoot(), RegKeys::Settings, u"PasswordFormKey"_s, u"EigenerSchluessel7"_s);
    QCOMPARE(PasswordForm::internalPassword(registry), u"EigenerSchluessel7"_s);
    const QByteArray stored =
        PasswordForm::scramblePassword(u"x"_s, PasswordForm::KeyLOCAL, PasswordForm::internalPassword(registry));
    QCOMPARE(PasswordForm::unscramblePassword(stored, PasswordForm::KeyLOCAL, u"EigenerSchluessel7"_s), u"x"_s);
}

QTEST_GUILESS_MAIN(TestPasswordForm)
#include "tst_passwordform.moc"
