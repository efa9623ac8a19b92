#pragma once

#include <QStringView>
#include <optional>
#include <vector>

// The program's one wildcard match. "*" stands for any run of characters (also none), "?" for any one
// character, "#" for one digit 0-9, a bracket list such as "[a-c]" or "[a-cx]" for one character of the list
// and "[!a-c]" for one character not in it; "[]" matches nothing and takes no character. Every other
// character stands for itself; "[*]", "[?]", "[#]" and "[[]" stand for those characters. The whole text
// must match. A pattern is compiled once and then matched without allocating.
class Like {
public:
    // The compiled pattern; nothing when it is not valid (a "[" without its "]", or a range whose ends are
    // reversed such as "[z-a]"). With CaseInsensitive both sides are compared in lower case.
    static std::optional<Like> compile(QStringView pattern, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    bool matches(QStringView text) const noexcept;

private:
    struct Token {
        enum Kind : quint8 { Char, Any, Digit, Set } kind = Char;
        bool negated = false; // Set: "[!...]"
        char32_t ch = 0;      // Char
        quint32 first = 0;    // Set: its ranges in m_ranges
        quint32 count = 0;
    };
    struct Range {
        char32_t low;
        char32_t high;
    };
    // The tokens between two "*" (or the pattern's start or end); each takes exactly one character.
    struct Segment {
        quint32 begin;
        quint32 end;
    };

    Like() = default;
    char32_t fold(char32_t c) const noexcept;
    bool accepts(const Token& token, char32_t c) const noexcept;
    // Matches the segment at pos; the end position, or -1. Characters from limit on are not used.
    qsizetype matchAt(const Segment& segment, QStringView text, qsizetype pos, qsizetype limit) const noexcept;

    bool m_foldCase = false;
    std::vector<Token> m_tokens;
    std::vector<Range> m_ranges;
    std::vector<Segment> m_segments; // one more than the pattern has "*" runs
};
