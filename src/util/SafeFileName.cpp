/*
 * Maps the nine reserved characters to their fullwidth forms and back, one character at a time,
 * with one table serving both directions.
 */
#include "util/SafeFileName.h"

#include <array>
#include <utility>

namespace {
// Each side is a single UTF-16 unit, so the replacement keeps the string length.
constexpr std::array<std::pair<char16_t, char16_t>, 9> fullwidthForms{{
    {u'\\', u'\uFF3C'},
    {u'/', u'\uFF0F'},
    {u'*', u'\uFF0A'},
    {u'?', u'\uFF1F'},
    {u'"', u'\uFF02'},
    {u'<', u'\uFF1C'},
    {u'>', u'\uFF1E'},
    {u'|', u'\uFF5C'},
    {u':', u'\uFF1A'},
}};
} // namespace

namespace SafeFileName {

QString fromText(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        for (const auto& [plain, fullwidth] : fullwidthForms) {
            if (c == plain) {
                c = QChar(fullwidth);
                break;
            }
        }
    }
    return result;
}

QString toText(const QString& fileName)
{
    QString result = fileName;
    for (QChar& c : result) {
        for (const auto& [plain, fullwidth] : fullwidthForms) {
            // A fullwidth character the text held before fromText also turns plain, so
            // toText(fromText(x)) equals x only when x holds none of them.
            if (c == fullwidth) {
                c = QChar(plain);
                break;
            }
        }
    }
    return result;
}

} // namespace SafeFileName
