#pragma once

#include <QString>
#include <optional>

namespace PasswordInput {
// A password from standard input: typed on the terminal without echo (after prompt on standard error), or the
// first line when standard input is a pipe or a file. Nothing when the input ends before a line.
std::optional<QString> readLine(const QString& prompt);
} // namespace PasswordInput
