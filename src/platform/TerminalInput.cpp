/*
 * Reads a line byte by byte with a length cap, and for secrets prompts on standard error with echo
 * off, restoring the terminal settings before returning.
 */
#include "platform/TerminalInput.h"

#include <algorithm>
#include <termios.h>
#include <unistd.h>

namespace TerminalInput {

std::optional<std::string> readLine(std::FILE* stream, std::size_t maxBytes, bool& tooLong)
{
    tooLong = false;
    std::string line;
    int c;
    // Bytes past maxBytes are still consumed up to the newline, so the next read starts on the
    // next line; with maxBytes 3, "abcde\n" gives "abc" and sets tooLong.
    while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        if (line.size() < maxBytes)
            line += char(c);
        else
            tooLong = true;
    }
    // An empty line ended by "\n" gives an empty string; only an end of input before any byte
    // gives nothing.
    if (c == EOF && line.empty() && !tooLong)
        return std::nullopt;
    return line;
}

std::optional<QString> readSecretLine(const QString& prompt, std::size_t maxBytes, bool* tooLong)
{
    if (::isatty(STDIN_FILENO) == 0)
        return std::nullopt;
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    const bool haveTerminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        // TCSAFLUSH also discards input typed before the prompt, so it cannot end up in the
        // secret.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    bool cut = false;
    std::optional<std::string> line = readLine(stdin, maxBytes, cut);
    if (haveTerminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    if (tooLong)
        *tooLong = cut;
    if (!line)
        return std::nullopt;
    QString text = QString::fromUtf8(line->data(), qsizetype(line->size()));
    // The raw bytes are overwritten before the std::string is freed; the QString holds its own
    // copy.
    std::fill(line->begin(), line->end(), '\0');
    return text;
}

} // namespace TerminalInput
