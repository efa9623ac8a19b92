#pragma once

#include "util/Like.h"

#include <QString>
#include <QStringList>
#include <vector>

// A prepared list of file patterns as the exclusion and do-not-notify settings hold them. Patterns match
// without regard to case; a path is tested against them in list order.
class PatternList {
public:
    // Adds one pattern; a pattern that is not valid is not added and false is returned.
    bool add(const QString& pattern);
    void clear() { m_patterns.clear(); }
    bool isEmpty() const noexcept { return m_patterns.empty(); }

    // Whether the path (a folder ending with "/") matches one of the patterns.
    bool matches(QStringView path) const noexcept;

    // The patterns of a setting value "|*.tmp|/tmp/*": the elements after the first "|"; the text before
    // it is never a pattern.
    static QStringList settingPatterns(const QString& value);
    // Replaces each %NAME% whose environment variable is set by its value; other text stays as written.
    static QString expandEnvironment(const QString& text);

private:
    std::vector<Like> m_patterns;
};
