/*
 * Reads one password line, from the terminal without echo or from piped standard input, capped at
 * a byte limit derived from the character limit. The closing "\r" is stripped. An over-long line
 * is reported with empty text rather than cut.
 */
#include "platform/PasswordInput.h"

#include "platform/TerminalInput.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace PasswordInput {
std::optional<Password> readLine(const QString& prompt, qsizetype maxCharacters)
{
    // A character takes up to four bytes, a closing "\r" one more.
    const std::size_t maxBytes = std::size_t(maxCharacters) * 4 + 1;
    bool tooLong = false;
    QString text;
    if (::isatty(STDIN_FILENO) != 0) {
        const std::optional<QString> typed = TerminalInput::readSecretLine(prompt, maxBytes, &tooLong);
        if (!typed)
            return std::nullopt;
        text = *typed;
    } else {
        std::optional<std::string> line = TerminalInput::readLine(stdin, maxBytes, tooLong);
        if (!line)
            return std::nullopt;
        text = QString::fromUtf8(line->data(), qsizetype(line->size()));
        // The raw bytes are overwritten so that the password does not linger in the released
        // buffer.
        std::fill(line->begin(), line->end(), '\0');
    }
    if (text.endsWith(u'\r'))
        text.chop(1);
    // QString::size counts UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts as two against maxCharacters.
    if (tooLong || text.size() > maxCharacters)
        return Password{QString(), true};
    return Password{text, false};
}
} // namespace PasswordInput
