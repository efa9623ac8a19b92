/*
 * Keeps three passwords as binary settings in scrambled form. Each password kind maps to its own
 * setting and routine key, and scrambling also takes the internal password read from the registry.
 * read unscrambles the stored bytes, store scrambles and writes them, and isSet is a full read
 * tested for empty text.
 */
#include "store/StoredPasswords.h"

#include "platform/ProcessHardening.h"
#include "store/PasswordForm.h"
#include "store/Settings.h"

namespace {
int routineKey(StoredPassword password)
{
    switch (password) {
    case StoredPassword::Encryption:
        return PasswordForm::KeyFTPCRT;
    case StoredPassword::Ftp:
        return PasswordForm::KeyLOCAL;
    case StoredPassword::Smtp:
        break;
    }
    // Smtp, and any value the switch does not list, use KeySMTPPW.
    return PasswordForm::KeySMTPPW;
}
} // namespace

namespace StoredPasswords {
BinarySetting setting(StoredPassword password)
{
    switch (password) {
    case StoredPassword::Encryption:
        return Setting::EncryptionPassword;
    case StoredPassword::Ftp:
        return Setting::FtpPassword;
    case StoredPassword::Smtp:
        break;
    }
    // Smtp, and any value the switch does not list, map to SmtpPassword.
    return Setting::SmtpPassword;
}

QString read(Registry& registry, StoredPassword password)
{
    const QByteArray stored = Settings(registry).bytes(setting(password));
    QString text =
        PasswordForm::unscramblePassword(stored, routineKey(password), PasswordForm::internalPassword(registry));
    // Hardening is requested only when a password that is not empty was recovered.
    if (!text.isEmpty())
        ProcessHardening::protectSecretsInMemory();
    return text;
}

void store(Registry& registry, StoredPassword password, const QString& text)
{
    // Hardening is requested before the text is scrambled; an empty password skips it but is still
    // stored.
    if (!text.isEmpty())
        ProcessHardening::protectSecretsInMemory();
    const QByteArray bytes =
        PasswordForm::scramblePassword(text, routineKey(password), PasswordForm::internalPassword(registry));
    Settings(registry).setBytes(setting(password), bytes);
}

bool isSet(Registry& registry, StoredPassword password)
{
    // Because this is a full read, a stored password also triggers the hardening call of read.
    return !read(registry, password).isEmpty();
}
} // namespace StoredPasswords
