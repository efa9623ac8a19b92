/*
 * Compiles a wildcard pattern into flat token, range and segment arrays, then matches texts
 * against them without allocating. compile cuts the pattern at each run of "*" into segments of
 * one-character tokens; bracket lists keep their ranges in a shared range array that the tokens
 * index. matches anchors the first segment at the start and the last at the end, then places each
 * middle segment at its leftmost fit between them. Characters are compared as code points, a
 * surrogate pair counting as one, with optional lower-case folding that has an ASCII fast path.
 */
#include "util/Like.h"

#include <QChar>

namespace {
// The code point at pos (a surrogate pair counts as one character) and the code units it takes.
char32_t codePointAt(QStringView text, qsizetype pos, qsizetype& length) noexcept
{
    const QChar c = text[pos];
    // A surrogate without its partner is taken as a one-unit character, so scanning still advances
    // through malformed text.
    if (c.isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, text[pos + 1]);
    }
    length = 1;
    return c.unicode();
}
} // namespace

std::optional<Like> Like::compile(QStringView pattern, Qt::CaseSensitivity cs)
{
    Like like;
    like.m_foldCase = cs == Qt::CaseInsensitive;
    // Where the current segment's tokens begin in m_tokens; each "*" closes that segment and opens
    // the next.
    quint32 segmentBegin = 0;
    qsizetype pos = 0;
    qsizetype length = 0;
    while (pos < pattern.size()) {
        const char32_t c = codePointAt(pattern, pos, length);
        pos += length;
        if (c == U'*') {
            const auto here = quint32(like.m_tokens.size());
            // Consecutive stars are one star.
            if (like.m_segments.empty() || like.m_segments.back().end != here || segmentBegin != here)
                like.m_segments.push_back({segmentBegin, here});
            segmentBegin = here;
            continue;
        }
        Token token;
        if (c == U'?') {
            token.kind = Token::Any;
        } else if (c == U'#') {
            token.kind = Token::Digit;
        } else if (c == U'[') {
            token.kind = Token::Set;
            token.first = quint32(like.m_ranges.size());
            // A "!" right after "[" negates the list; "[!]" is then an empty negated list, which
            // takes any one character.
            if (pos < pattern.size() && pattern[pos] == u'!') {
                token.negated = true;
                ++pos;
            }
            bool closed = false;
            while (pos < pattern.size()) {
                char32_t low = codePointAt(pattern, pos, length);
                pos += length;
                // The first "]" closes the list; "[" inside a list is an ordinary character, which
                // is why "[[]" works.
                if (low == U']') {
                    closed = true;
                    break;
                }
                char32_t high = low;
                // "a-c" is a range; a "-" first or right before "]" stands for itself.
                if (pos + 1 < pattern.size() && pattern[pos] == u'-' && pattern[pos + 1] != u']') {
                    ++pos;
                    high = codePointAt(pattern, pos, length);
                    pos += length;
                }
                // Both ends are folded before the order check, so under case folding "[A-c]" is
                // stored as a-c.
                low = like.fold(low);
                high = like.fold(high);
                if (high < low)
                    return std::nullopt;
                like.m_ranges.push_back({low, high});
            }
            if (!closed)
                return std::nullopt;
            token.count = quint32(like.m_ranges.size()) - token.first;
            if (token.count == 0 && !token.negated)
                continue; // "[]" takes no character
        } else {
            token.ch = like.fold(c);
        }
        like.m_tokens.push_back(token);
    }
    // The last segment is always pushed, so m_segments is never empty and a pattern without "*"
    // has exactly one segment.
    like.m_segments.push_back({segmentBegin, quint32(like.m_tokens.size())});
    return like;
}

char32_t Like::fold(char32_t c) const noexcept
{
    if (!m_foldCase)
        return c;
    if (c < 0x80) // the common case, without the Unicode tables
        return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    return QChar::toLower(c);
}

bool Like::accepts(const Token& token, char32_t c) const noexcept
{
    switch (token.kind) {
    case Token::Char:
        return fold(c) == token.ch;
    case Token::Any:
        return true;
    case Token::Digit:
        // Digits are not folded, and only ASCII 0-9 count.
        return c >= U'0' && c <= U'9';
    case Token::Set: {
        const char32_t folded = fold(c);
        bool inList = false;
        // Ranges are scanned until the first hit, and negation then inverts the result, so
        // "[!a-c]" accepts "d".
        for (quint32 i = token.first; i < token.first + token.count && !inList; ++i)
            inList = folded >= m_ranges[i].low && folded <= m_ranges[i].high;
        return inList != token.negated;
    }
    }
    return false;
}

qsizetype Like::matchAt(const Segment& segment, QStringView text, qsizetype pos, qsizetype limit) const noexcept
{
    // Cutting the view at limit stops codePointAt from pairing a high surrogate with a low one
    // past limit, so a middle segment cannot reach into the tail's characters.
    const QStringView usable = text.first(limit);
    qsizetype length = 0;
    for (quint32 i = segment.begin; i < segment.end; ++i) {
        if (pos >= limit)
            return -1;
        if (!accepts(m_tokens[i], codePointAt(usable, pos, length)))
            return -1;
        pos += length;
    }
    return pos;
}

bool Like::matches(QStringView text) const noexcept
{
    const qsizetype size = text.size();
    // Without a star the single segment must use up the whole text: "a?c" matches "abc" but not
    // "abcd".
    if (m_segments.size() == 1)
        return matchAt(m_segments.front(), text, 0, size) == size;

    // The part before the first "*" must match at the start, the part after the last "*" at the end.
    const qsizetype headEnd = matchAt(m_segments.front(), text, 0, size);
    if (headEnd < 0)
        return false;
    const Segment& tail = m_segments.back();
    qsizetype tailStart = size;
    // The loop steps back one character per tail token, a surrogate pair counting as one, without
    // entering the head: "a*bc" against "ac" has headEnd 1, and the second step finds no room, so
    // there is no match.
    for (quint32 n = tail.end - tail.begin; n > 0; --n) {
        if (tailStart <= headEnd)
            return false;
        --tailStart;
        if (tailStart > headEnd && text[tailStart].isLowSurrogate() && text[tailStart - 1].isHighSurrogate())
            --tailStart;
    }
    if (matchAt(tail, text, tailStart, size) != size)
        return false;

    // Each part between two stars takes a fixed number of characters: its leftmost match is the best one.
    qsizetype pos = headEnd;
    for (size_t s = 1; s + 1 < m_segments.size(); ++s) {
        const Token& first = m_tokens[m_segments[s].begin];
        const bool asciiFirst = first.kind == Token::Char && first.ch < 0x80;
        for (;;) {
            // Skip quickly over ASCII characters that cannot start the part.
            while (asciiFirst && pos < tailStart && text[pos].unicode() < 0x80 && fold(text[pos].unicode()) != first.ch)
                ++pos;
            const qsizetype end = matchAt(m_segments[s], text, pos, tailStart);
            if (end >= 0) {
                pos = end;
                break;
            }
            if (pos >= tailStart)
                return false;
            qsizetype length = 0;
            // The loop advances one whole code point, so a retry never starts inside a surrogate
            // pair.
            codePointAt(text, pos, length);
            pos += length;
        }
    }
    return true;
}
