/*
 * Tests Crypto's salted string encryption: known answers with fixed salts, round trips with fresh
 * random salts, rejection of salts that contain the separator, errors from the random source and
 * from calls made outside a session, and splitEncrypted. A Crypto takes an optional random source,
 * and encryptString and decryptString work only between startSession and endSession. The encrypted
 * form is the salt, a NUL, the three-byte separator and then the cipher bytes. splitEncrypted cuts
 * at the first separator and hands back the salt with its NUL, which decryptString takes as its
 * salt argument.
 */
#include "platform/ErrnoMap.h"
#include "util/Crypto.h"
#include "util/QvError.h"

#include <QTest>

#include <cerrno>
#include <cstring>
#include <deque>

using namespace Qt::StringLiterals;

namespace {
// A random source that hands out the given salts in order.
struct QueuedSalts {
    // Both members are shared pointers, so the lambda that source() returns to Crypto and the test
    // itself see the same queue and the same counter.
    std::shared_ptr<std::deque<QByteArray>> salts = std::make_shared<std::deque<QByteArray>>();
    std::shared_ptr<int> draws = std::make_shared<int>(0);

    Crypto::RandomSource source() const
    {
        return [salts = salts, draws = draws](char* buffer, qsizetype size) {
            ++*draws;
            // While more than one salt is queued, the front one is used and dropped. The last one
            // is handed out on every later draw, so a queue of one salt never runs dry.
            const QByteArray salt = salts->size() > 1 ? salts->front() : salts->back();
            if (salts->size() > 1)
                salts->pop_front();
            // Copies at most the salt's length, and returning 0 reports success.
            std::memcpy(buffer, salt.constData(), size_t(qMin(size, salt.size())));
            return 0;
        };
    }
};

// Builds a salt of SaltLength 'a' bytes and overwrites three of them with the separator at the
// given offset; offset SaltLength - 3 puts it at the very end.
QByteArray withSeparator(qsizetype at)
{
    QByteArray salt(Crypto::SaltLength, 'a');
    salt.replace(at, 3, Crypto::Separator);
    return salt;
}
} // namespace

class TestCrypto : public QObject {
    Q_OBJECT

private slots:
    void knownAnswers_data();
    void knownAnswers();
    void roundTripWithFreshSalts_data();
    void roundTripWithFreshSalts();
    void wrongPasswordGivesOtherText();
    void saltWithSeparatorIsNeverUsed_data();
    void saltWithSeparatorIsNeverUsed();
    void brokenRandomSourceFails();
    void callsOutsideSessionThrow();
    void splitEncrypted();
};

void TestCrypto::knownAnswers_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cipher");
    // Computed with scripts/kat_rc4.py: Python's hashlib.sha1 for the key (first 5 hash bytes + 11 salt
    // bytes) and a textbook RC4 (checked against the RFC 6229 vector for key 0102030405).
    QTest::addRow("ascii") << u"Geheim"_s << QByteArray::fromHex("0102030405060708090a0b") << u"Hallo Welt"_s
                           << QByteArray::fromHex("d8b8b2dc15110b22d0b6");
    QTest::addRow("umlauts") << u"pässwort"_s << QByteArray::fromHex("ff00807f10203040506070") << u"Grüße 1,2,3,"_s
                             << QByteArray::fromHex("f705752b9cfaf34252d523d576a6");
    QTest::addRow("empty password") << QString() << QByteArray(11, '\0') << u"x"_s << QByteArray::fromHex("7a");
}

void TestCrypto::knownAnswers()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, salt);
    QFETCH(QString, text);
    QFETCH(QByteArray, cipher);

    QueuedSalts random;
    random.salts->push_back(salt);
    Crypto crypto(random.source());
    crypto.startSession();
    // The salt is stored with a trailing NUL before the separator, and decryptString expects that
    // NUL on its salt argument as well.
    QCOMPARE(crypto.encryptString(text, password), salt + '\0' + Crypto::Separator + cipher);
    QCOMPARE(crypto.decryptString(cipher, password, salt + '\0'), text);
    crypto.endSession();
}

void TestCrypto::roundTripWithFreshSalts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("ascii") << u"150085,452564,"_s;
    QTest::addRow("umlauts and emoji") << u"Käse 🧀"_s;
    QTest::addRow("empty") << QString();
}

void TestCrypto::roundTripWithFreshSalts()
{
    QFETCH(QString, text);
    Crypto crypto;
    crypto.startSession();
    const QByteArray first = crypto.encryptString(text, u"pw"_s);
    const QByteArray second = crypto.encryptString(text, u"pw"_s);
    const qsizetype textBytes = text.toUtf8().size();
    // The cipher is exactly as long as the UTF-8 text. With the 11-byte salts used above, the
    // 14-byte ascii row gives 11 + 1 + 3 + 14 = 29 bytes.
    QCOMPARE(first.size(), Crypto::SaltLength + 1 + 3 + textBytes);
    QCOMPARE(first.at(Crypto::SaltLength), '\0');
    QVERIFY(first != second); // 88 random bits each

    for (const QByteArray& whole : {first, second}) {
        QByteArray salt;
        QByteArray cipher;
        QVERIFY(Crypto::splitEncrypted(whole, salt, cipher));
        // The salt part keeps its NUL, so it is one byte longer than SaltLength.
        QCOMPARE(salt.size(), Crypto::SaltLength + 1);
        QCOMPARE(cipher.size(), textBytes);
        QCOMPARE(crypto.decryptString(cipher, u"pw"_s, salt), text);
    }
}

void TestCrypto::wrongPasswordGivesOtherText()
{
    Crypto crypto;
    crypto.startSession();
    QByteArray salt;
    QByteArray cipher;
    QVERIFY(Crypto::splitEncrypted(crypto.encryptString(u"Hallo Welt"_s, u"richtig"_s), salt, cipher));
    // A wrong password does not throw; it just decrypts to different text.
    const QString other = crypto.decryptString(cipher, u"falsch"_s, salt);
    QVERIFY(other != u"Hallo Welt"_s);
    // A salt cut short by damage still decrypts to something, without reading past it.
    QVERIFY(crypto.decryptString(cipher, u"richtig"_s, salt.left(2)) != u"Hallo Welt"_s);
}

void TestCrypto::saltWithSeparatorIsNeverUsed_data()
{
    QTest::addColumn<qsizetype>("at");
    QTest::addRow("at the start") << qsizetype(0);
    QTest::addRow("in the middle") << qsizetype(4);
    QTest::addRow("at the end") << Crypto::SaltLength - 3;
}

void TestCrypto::saltWithSeparatorIsNeverUsed()
{
    QFETCH(qsizetype, at);
    const QByteArray clean("bcdefghijkl");
    QueuedSalts random;
    random.salts->push_back(withSeparator(at));
    random.salts->push_back(withSeparator(at));
    random.salts->push_back(clean);

    Crypto crypto(random.source());
    crypto.startSession();
    const QByteArray whole = crypto.encryptString(u"Text"_s, u"pw"_s);
    // Two draws are rejected for holding the separator, and the third, clean salt is accepted.
    QCOMPARE(*random.draws, 3);
    // A separator inside the salt would make splitEncrypted cut at that earlier spot, since it
    // splits at the first occurrence.
    QVERIFY(whole.startsWith(QByteArray(clean + '\0' + Crypto::Separator)));
    QByteArray salt;
    QByteArray cipher;
    QVERIFY(Crypto::splitEncrypted(whole, salt, cipher));
    QCOMPARE(crypto.decryptString(cipher, u"pw"_s, salt), u"Text"_s);
}

void TestCrypto::brokenRandomSourceFails()
{
    // A source that never stops producing the separator ends in an error, not an endless loop.
    QueuedSalts stuck;
    // The queue holds one bad salt, which the source repeats on every draw.
    stuck.salts->push_back(withSeparator(2));
    Crypto stuckCrypto(stuck.source());
    stuckCrypto.startSession();
    try {
        stuckCrypto.encryptString(u"Text"_s, u"pw"_s);
        QFAIL("no error");
    } catch (const QvError& e) {
        // When the source keeps succeeding but only with bad salts, the number is FailedStep. When
        // the source itself fails, the number is the source's own non-zero return, as the second
        // case shows. Both cases share one description.
        QCOMPARE(e.number(), QvErr::FailedStep);
        QCOMPARE(e.description(), u"Dll gab Fehler aus. SALT konnte nicht berechnet werden!"_s);
    }

    // A non-zero return marks a failed draw.
    Crypto failing([](char*, qsizetype) { return ErrnoMap::toErrorNumber(ENOSPC); });
    failing.startSession();
    try {
        failing.encryptString(u"Text"_s, u"pw"_s);
        QFAIL("no error");
    } catch (const QvError& e) {
        QCOMPARE(e.number(), ErrnoMap::toErrorNumber(ENOSPC));
        QCOMPARE(e.description(), u"Dll gab Fehler aus. SALT konnte nicht berechnet werden!"_s);
    }
}

void TestCrypto::callsOutsideSessionThrow()
{
    Crypto crypto;
    QVERIFY_THROWS_EXCEPTION(QvError, crypto.encryptString(u"a"_s, u"pw"_s));
    // Before startSession both calls throw, whatever their input.
    QVERIFY_THROWS_EXCEPTION(QvError, crypto.decryptString("x", u"pw"_s, QByteArray(12, '\0')));
    crypto.startSession();
    const QByteArray whole = crypto.encryptString(u"a"_s, u"pw"_s);
    crypto.endSession();
    // After endSession, decrypting a valid pair throws too: right(1) is the one cipher byte of
    // "a", and left(12) is the salt with its NUL.
    QVERIFY_THROWS_EXCEPTION(QvError, crypto.decryptString(whole.right(1), u"pw"_s, whole.left(12)));
}

void TestCrypto::splitEncrypted()
{
    QByteArray salt = "untouched";
    QByteArray cipher = "untouched";
    QVERIFY(!Crypto::splitEncrypted("no separator here", salt, cipher));
    // On failure the output arguments are left unchanged.
    QCOMPARE(salt, "untouched");

    // The cipher text may itself hold the separator: the first occurrence decides.
    const QByteArray whole = "SALT" + Crypto::Separator + "ab" + Crypto::Separator + "cd";
    QVERIFY(Crypto::splitEncrypted(whole, salt, cipher));
    QCOMPARE(salt, "SALT");
    QCOMPARE(cipher, "ab" + Crypto::Separator + "cd");

    // The separator alone splits into an empty salt and an empty cipher, and still counts as
    // success.
    QVERIFY(Crypto::splitEncrypted(Crypto::Separator, salt, cipher));
    QVERIFY(salt.isEmpty() && cipher.isEmpty());
}

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
