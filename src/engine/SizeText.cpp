/*
 * Formats a byte count by testing each unit from bytes up to gigabytes in turn, so the largest
 * unit whose threshold is met wins, rounded to 0, 1 or 2 decimals with trailing zeros cut.
 */
#include "engine/SizeText.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QString rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double even = std::nearbyint(value * scale) / scale; // the default rounding mode rounds halves to even
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(even, 'f', decimals);
    if (decimals > 0) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(locale.decimalPoint()))
            text.chop(locale.decimalPoint().size());
    }
    return text;
}
} // namespace

QString formatSize(double bytes)
{
    QString text = rounded(bytes, 0) + u" Byte"_s;
    if (bytes / 1024 >= 1)
        text = rounded(bytes / 1024, 0) + u" KB"_s;
    // Megabytes need strictly more than one: 1,048,576 bytes stays "1024 KB", while 1,572,864
    // bytes gives "1.5 MB" with the system's separator.
    if (bytes / (1024.0 * 1024) > 1)
        text = rounded(bytes / (1024.0 * 1024), 1) + u" MB"_s;
    if (bytes / (1024.0 * 1024 * 1024) > 1)
        text = rounded(bytes / (1024.0 * 1024 * 1024), 2) + u" GB"_s;
    return text.trimmed();
}
