#include "store/EncryptionPassword.h"

#include "platform/ProcessHardening.h"
#include "store/PasswordForm.h"
#include "store/Registry.h"
#include "store/Settings.h"

using namespace Qt::StringLiterals;

namespace EncryptionPassword {
QString read(Registry& registry)
{
    const QByteArray stored = Settings(registry).bytes(Setting::EncryptionPassword);
    QString password =
        PasswordForm::unscramblePassword(stored, PasswordForm::KeyFTPCRT, PasswordForm::internalPassword(registry));
    if (!password.isEmpty())
        ProcessHardening::protectSecretsInMemory();
    return password;
}

void store(Registry& registry, const QString& password)
{
    if (!password.isEmpty())
        ProcessHardening::protectSecretsInMemory();
    const QByteArray bytes =
        PasswordForm::scramblePassword(password, PasswordForm::KeyFTPCRT, PasswordForm::internalPassword(registry));
    Settings(registry).setBytes(Setting::EncryptionPassword, bytes);
}
} // namespace EncryptionPassword
