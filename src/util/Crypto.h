#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Encrypts and decrypts short texts under a password: RC4 with a 40-bit key from SHA-1 of the password and a
// fresh 11-byte random salt per encryption. The encrypted form is salt + NUL + separator (bytes 250, 102, 12)
// + cipher text; the cipher text is as long as the plain text's bytes. Texts become bytes as UTF-8.
class Crypto {
public:
    // Fills the buffer with random bytes; returns 0, or the error number (QvErr) when none could be had.
    using RandomSource = std::function<int(char* buffer, qsizetype size)>;

    static constexpr qsizetype SaltLength = 11;
    static const QByteArray Separator;

    // Random bytes from the system's secure source (QRandomGenerator::system, getrandom on Linux).
    static int systemRandom(char* buffer, qsizetype size);

    explicit Crypto(RandomSource random = &Crypto::systemRandom);

    void startSession();
    void endSession();

    // Salt + NUL + separator + cipher text. Throws QvError (outside a session, or no random bytes).
    QByteArray encryptString(const QString& text, const QString& password);
    // The text of a cipher text (without salt and separator) under the given salt; a wrong password gives
    // another text, not an error. Throws QvError outside a session.
    QString decryptString(const QByteArray& cipher, const QString& password, const QByteArray& salt);

    // Splits an encrypted form at the first separator into salt (with its NUL) and cipher text; false when
    // there is no separator.
    static bool splitEncrypted(const QByteArray& whole, QByteArray& salt, QByteArray& cipher);

private:
    // Throws QvError outside a session.
    void requireSession() const;
    static QByteArray rc4(const QString& password, const QByteArray& salt, const QByteArray& data);

    RandomSource m_random;
    bool m_sessionOpen = false;
};
