/*
 * Passes reads and writes of the encryption password through to the stored-password functions,
 * under the Encryption slot.
 */
#include "store/EncryptionPassword.h"

#include "store/StoredPasswords.h"

namespace EncryptionPassword {
QString read(Registry& registry)
{
    return StoredPasswords::read(registry, StoredPassword::Encryption);
}

void store(Registry& registry, const QString& password)
{
    StoredPasswords::store(registry, StoredPassword::Encryption, password);
}
} // namespace EncryptionPassword
