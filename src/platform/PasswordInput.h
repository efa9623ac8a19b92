#pragma once

#include <QString>
#include <optional>

namespace PasswordInput {
struct Password {
    QString text;
    bool tooLong = false; // the line held more than the characters asked for; text is then empty
};
// A password from standard input: typed on the terminal without echo (after prompt on standard error), or the
// first line when standard input is a pipe or a file. Of a line longer than maxCharacters nothing is kept (a
// piped file of megabytes is read through, never held). Nothing when the input ends before a line.
std::optional<Password> readLine(const QString& prompt, qsizetype maxCharacters);
} // namespace PasswordInput
