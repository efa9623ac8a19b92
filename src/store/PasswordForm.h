#pragma once

#include <QByteArray>
#include <QString>

class Registry;

// The stored form of the passwords kept in the settings ("FTPCRT", "LOCAL", "SMTPPW"): each character's code
// point is multiplied by its position (from 1) and the setting's routine key, the numbers are joined with
// ",", and that text is encrypted with Crypto under the internal password. The routine keys and the
// internal password must never change: stored passwords depend on them.
namespace PasswordForm {
inline constexpr int KeyFTPCRT = 1703;
inline constexpr int KeyLOCAL = 2309;
inline constexpr int KeySMTPPW = 3137;

// The internal password: the text value "PasswordFormKey" of the settings, by default the built-in key.
QString internalPassword(Registry& registry);

// The bytes to store for a password. Throws QvError when no random salt can be had.
QByteArray scramblePassword(const QString& password, int routineKey, const QString& internalPassword);
// The password of stored bytes. Empty bytes give an empty password; damaged bytes give an empty or partial
// password (the characters up to the first piece that cannot be read).
QString unscramblePassword(const QByteArray& stored, int routineKey, const QString& internalPassword);
} // namespace PasswordForm
