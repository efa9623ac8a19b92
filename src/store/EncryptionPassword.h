#pragma once

#include <QString>

class Registry;

// The program's encryption password for packed copies: the binary setting "FTPCRT" under "\Einstellungen"
// in the stored password form.
namespace EncryptionPassword {
QString read(Registry& registry);
// Throws QvError when no random salt can be had.
void store(Registry& registry, const QString& password);
} // namespace EncryptionPassword
