#include "store/EncryptionPassword.h"

#include "store/PasswordForm.h"
#include "store/Registry.h"

using namespace Qt::StringLiterals;

namespace EncryptionPassword {
QString read(Registry& registry)
{
    const QByteArray stored = registry.RegGetBinary(registry.settingsRoot(), RegKeys::Settings, u"FTPCRT"_s);
    return PasswordForm::UnscramblePassword(stored, PasswordForm::KeyFTPCRT, PasswordForm::internalPassword(registry));
}

void store(Registry& registry, const QString& password)
{
    const QByteArray bytes =
        PasswordForm::ScramblePassword(password, PasswordForm::KeyFTPCRT, PasswordForm::internalPassword(registry));
    registry.RegSetBinary(registry.settingsRoot(), RegKeys::Settings, u"FTPCRT"_s, bytes);
}
} // namespace EncryptionPassword
