#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Reading from the terminal the program was started in.
namespace TerminalInput {
// One line of stream without its "\n", of which at most maxBytes are kept: the rest of a longer line is read and
// dropped, and tooLong is set. Nothing when the stream ends before a line.
std::optional<std::string> readLine(std::FILE* stream, std::size_t maxBytes, bool& tooLong);
// Shows prompt on standard error and reads one line from standard input without echoing it (a password), as
// readLine (tooLong, when given, tells whether the line was cut). Nothing when standard input is no terminal or
// ends.
std::optional<QString> readSecretLine(const QString& prompt, std::size_t maxBytes = SIZE_MAX, bool* tooLong = nullptr);
} // namespace TerminalInput
