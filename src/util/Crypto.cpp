#include "util/Crypto.h"

#include "util/QvError.h"
#include "util/TextCodec.h"

#include <QRandomGenerator>

#include <nettle/arcfour.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype KeyBytesFromHash = 5; // 40-bit key of the base provider
// A random source that keeps producing the separator is broken; give up instead of looping for ever.
constexpr int MaxSaltDraws = 64;

const QString saltError = u"Dll gab Fehler aus. SALT konnte nicht berechnet werden!"_s;
} // namespace

const QByteArray Crypto::Separator = QByteArray("\xFA\x66\x0C", 3);

int Crypto::systemRandom(char* buffer, qsizetype size)
{
    std::vector<quint32> words(size_t(size + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::memcpy(buffer, words.data(), size_t(size));
    return 0;
}

Crypto::Crypto(RandomSource random) : m_random(std::move(random)) {}

void Crypto::startSession()
{
    m_sessionOpen = true;
}

void Crypto::endSession()
{
    m_sessionOpen = false;
}

void Crypto::requireSession() const
{
    if (!m_sessionOpen)
        throw QvError(QvErr::FailedStep,
                      u"DLL gab Error aus. Hash-Objekt kann nicht erstellt werden! (CryptCreateHash API)"_s);
}

QByteArray Crypto::rc4(const QString& password, const QByteArray& salt, const QByteArray& data)
{
    const QByteArray passwordBytes = TextCodec::encode(password);
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, static_cast<size_t>(passwordBytes.size()),
                reinterpret_cast<const uint8_t*>(passwordBytes.constData()));
    sha1_digest(&sha, sizeof digest, digest);

    // Key = 5 hash bytes + 11 salt bytes; a salt cut short by damage is filled up with zero bytes.
    uint8_t key[KeyBytesFromHash + SaltLength] = {};
    std::copy_n(digest, KeyBytesFromHash, key);
    std::copy_n(salt.constData(), qMin(salt.size(), SaltLength), key + KeyBytesFromHash);

    arcfour_ctx cipher;
    arcfour_set_key(&cipher, sizeof key, key);
    QByteArray out(data.size(), Qt::Uninitialized);
    arcfour_crypt(&cipher, static_cast<size_t>(data.size()), reinterpret_cast<uint8_t*>(out.data()),
                  reinterpret_cast<const uint8_t*>(data.constData()));
    return out;
}

QByteArray Crypto::encryptString(const QString& text, const QString& password)
{
    requireSession();
    // The salt is drawn again while it holds the separator: a reader splits at the first separator, so a
    // salt containing it would cut the stored form in the wrong place and lose the text.
    QByteArray saltWithNul(SaltLength + 1, '\0');
    for (int draw = 0;; ++draw) {
        if (draw == MaxSaltDraws)
            throw QvError(QvErr::FailedStep, saltError);
        if (const int err = m_random(saltWithNul.data(), SaltLength); err != 0)
            throw QvError(err, saltError);
        if (!saltWithNul.contains(Separator))
            break;
    }
    return saltWithNul + Separator + rc4(password, saltWithNul, TextCodec::encode(text));
}

QString Crypto::decryptString(const QByteArray& cipher, const QString& password, const QByteArray& salt)
{
    requireSession();
    return TextCodec::decode(rc4(password, salt, cipher));
}

bool Crypto::splitEncrypted(const QByteArray& whole, QByteArray& salt, QByteArray& cipher)
{
    const qsizetype at = whole.indexOf(Separator);
    if (at < 0)
        return false;
    salt = whole.left(at);
    cipher = whole.mid(at + Separator.size());
    return true;
}
