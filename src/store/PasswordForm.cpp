/*
 * Turns a password into stored bytes and back. scramblePassword builds the comma-joined number
 * text and encrypts it within one Crypto session. unscramblePassword splits the stored bytes into
 * salt and cipher, decrypts them within its own session, and divides each number by its position
 * times the routine key.
 */
#include "store/PasswordForm.h"

#include "store/Registry.h"
#include "store/Settings.h"
#include "util/Crypto.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace PasswordForm {

QString internalPassword(Registry& registry)
{
    return Settings(registry).text(Setting::PasswordFormKey);
}

QByteArray scramblePassword(const QString& password, int routineKey, const QString& internalPassword)
{
    QString numbers;
    qint64 position = 0;
    for (const char32_t code : password.toUcs4())
        numbers += QString::number(++position * qint64(code) * routineKey) + u',';

    Crypto crypto;
    crypto.startSession();
    QByteArray stored = crypto.encryptString(numbers, internalPassword);
    crypto.endSession();
    return stored;
}

QString unscramblePassword(const QByteArray& stored, int routineKey, const QString& internalPassword)
{
    QByteArray salt;
    QByteArray cipher;
    if (stored.isEmpty() || routineKey <= 0 || !Crypto::splitEncrypted(stored, salt, cipher))
        return {};

    Crypto crypto;
    crypto.startSession();
    const QStringList pieces = crypto.decryptString(cipher, internalPassword, salt).split(u',');
    crypto.endSession();

    QString password;
    qint64 position = 0;
    for (const QString& piece : pieces) {
        // The trailing comma leaves an empty last piece, which ends the loop; an empty piece
        // anywhere else ends it as well.
        if (piece.isEmpty())
            break;
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        const qint64 divisor = ++position * routineKey;
        if (!ok || number < 0)
            break;
        // The second piece above gives 224796 / (2*1703 = 3406) = 66 exactly; a remainder of at
        // least half the divisor rounds up.
        const qint64 code = number / divisor + (number % divisor * 2 >= divisor ? 1 : 0); // rounded quotient
        // A code above the Unicode maximum ends the password there instead of producing an invalid
        // character.
        if (code > QChar::LastValidCodePoint)
            break;
        const char32_t character = char32_t(code);
        password += QString::fromUcs4(&character, 1);
    }
    return password;
}

} // namespace PasswordForm
