#pragma once

#include <QString>
#include <optional>

// Reading from the terminal the program was started in.
namespace TerminalInput {
// Shows prompt on standard error and reads one line from standard input without echoing it (a password).
// Nothing when standard input is no terminal or ends.
std::optional<QString> readSecretLine(const QString& prompt);
} // namespace TerminalInput
