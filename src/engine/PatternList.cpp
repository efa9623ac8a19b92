/*
 * Keeps a list of case-insensitive Like patterns, where a path matches if any pattern matches it.
 * It also splits a '|'-separated setting into patterns and expands %NAME% environment references
 * in text.
 */
#include "engine/PatternList.h"

using namespace Qt::StringLiterals;

bool PatternList::add(const QString& pattern)
{
    std::optional<Like> like = Like::compile(pattern, Qt::CaseInsensitive);
    if (!like)
        return false;
    m_patterns.push_back(std::move(*like));
    return true;
}

bool PatternList::matches(QStringView path) const noexcept
{
    for (const Like& pattern : m_patterns) {
        if (pattern.matches(path))
            return true;
    }
    return false;
}

QStringList PatternList::settingPatterns(const QString& value)
{
    QStringList elements = value.split(u'|');
    // The first element is dropped: "x|*.tmp|*.bak" gives "*.tmp" and "*.bak".
    elements.removeFirst();
    return elements;
}

QString PatternList::expandEnvironment(const QString& text)
{
    QString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'%', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0)
            break;
        result += QStringView(text).sliced(pos, open - pos);
        const QString name = text.sliced(open + 1, close - open - 1);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
            result += qEnvironmentVariable(name.toLocal8Bit().constData());
        else
            result += QStringView(text).sliced(open, close - open + 1);
        pos = close + 1;
    }
    // Text after the last pair, including a lone "%", is appended unchanged.
    result += QStringView(text).sliced(pos);
    return result;
}
