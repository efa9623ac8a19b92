#pragma once

#include "store/Setting.h"

#include <QString>

class Registry;

// The passwords kept in the settings in the stored password form, each with its routine key.
enum class StoredPassword {
    Encryption, // "FTPCRT": packed and remote copies
    Ftp,        // "LOCAL": the FTP account
    Smtp,       // "SMTPPW": the mail server
};

namespace StoredPasswords {
// The longest password kept, in characters: its stored form is some forty times as large.
constexpr qsizetype MaxLength = 1024;
BinarySetting setting(StoredPassword password);
QString read(Registry& registry, StoredPassword password);
// Throws QvError when no random salt can be had.
void store(Registry& registry, StoredPassword password, const QString& text);
// Whether a password that is not empty is stored.
bool isSet(Registry& registry, StoredPassword password);
} // namespace StoredPasswords
