/*
 * Wraps message text by binary-searching, with the caller's width measure, for the longest start
 * of each line that fits. It then prefers to break after the last blank inside that start.
 */
#include "notify/MessageWrap.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
// The length of the longest start of line that fits; at least one character, so that every round shortens
// the rest.
qsizetype fittingLength(const QString& line, int maxWidth, const std::function<int(const QString&)>& widthOf)
{
    qsizetype low = 1;
    qsizetype high = line.size();
    while (low < high) {
        // The middle is rounded up so that low = middle always moves: with low 3 and high 4, the
        // middle is 4, not 3.
        const qsizetype middle = (low + high + 1) / 2;
        if (widthOf(line.first(middle)) <= maxWidth)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
} // namespace

QString wrapMessageText(const QString& text, int maxWidth, const std::function<int(const QString&)>& widthOf)
{
    QString normalized = text;
    normalized.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QStringList lines;
    for (QString rest : normalized.split(u'\n')) {
        // The size > 1 test keeps a single character that is too wide from looping; it stays a
        // line of its own.
        while (rest.size() > 1 && widthOf(rest) > maxWidth) {
            const qsizetype fits = fittingLength(rest, maxWidth, widthOf);
            const qsizetype blank = rest.first(fits).lastIndexOf(u' ');
            // A blank at position 0 is ignored, so the line is cut at fits rather than after a
            // lone leading blank.
            const qsizetype cut = blank > 0 ? blank + 1 : fits;
            lines << rest.first(cut);
            rest = rest.mid(cut);
        }
        lines << rest;
    }
    // For example, "a\n\n" splits into "a", "", "" and comes back as "a".
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}
