#include "platform/PasswordInput.h"

#include "platform/TerminalInput.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace PasswordInput {
std::optional<QString> readLine(const QString& prompt)
{
    if (::isatty(STDIN_FILENO) != 0)
        return TerminalInput::readSecretLine(prompt);
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += char(c);
    if (c == EOF && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString password = QString::fromUtf8(line.data(), qsizetype(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return password;
}
} // namespace PasswordInput
