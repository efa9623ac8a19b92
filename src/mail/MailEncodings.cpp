/*
 * Holds a fixed table of mail encodings, each a label and a charset, looked up by the index stored
 * in the setting "MailEncoding". The static_assert ties the table's length to DefaultIndex, so the
 * default is its last entry and a new row means moving DefaultIndex too. Lookups never fail: an
 * index outside the table falls back to the default entry.
 */
#include "mail/MailEncodings.h"

#include <iterator>

namespace {
// clang-format off
constexpr MailEncoding Table[] = {
    {u"Arabic(Windows)",             u"windows-1256"},
    {u"Baltic(ISO)",                 u"iso-8859-4"},
    {u"Baltic(Windows)",             u"windows-1257"},
    {u"Central Euporean(ISO)",       u"iso-8859-2"},
    {u"Central Euporean(Windows)",   u"windows-1250"},
    {u"Chinese Simplified(GB18030)", u"GB18030"},
    {u"Chinese Simplified(GB2312)",  u"gb2312"},
    {u"Chinese Simplified(HZ)",      u"hz-gb-2312"},
    {u"Chinese Traditional(Big5)",   u"big5"},
    {u"Cyrillic(ISO)",               u"iso-8859-5"},
    {u"Cyrillic(KOI8-R)",            u"koi8-r"},
    {u"Cyrillic(KOI8-U)",            u"koi8-u"},
    {u"Cyrillic(Windows)",           u"windows-1251"},
    {u"Greek(ISO)",                  u"iso-8859-7"},
    {u"Greek(Windows)",              u"windows-1253"},
    {u"Hebrew(Windows)",             u"windows-1255"},
    {u"Japanese(JIS)",               u"iso-2022-jp"},
    {u"Korean",                      u"ks_c_5601-1987"},
    {u"Korean(EUC)",                 u"euc-kr"},
    {u"Latin 9(ISO)",                u"iso-8859-15"},
    {u"Thai(Windows)",               u"windows-874"},
    {u"Turkish(ISO)",                u"iso-8859-9"},
    {u"Turkish(Windows)",            u"windows-1254"},
    {u"Unicode(UTF-7)",              u"utf-7"},
    {u"Unicode(UTF-8)",              u"utf-8"},
    {u"Vietnames(Windows)",          u"windows-1258"},
    {u"Western European(ISO)",       u"iso-8859-1"},
    {u"Western European(Windows)",   u"Windows-1252"},
};
// clang-format on
static_assert(std::size(Table) == MailEncodings::DefaultIndex + 1);
} // namespace

namespace MailEncodings {
int count()
{
    return int(std::size(Table));
}

const MailEncoding& at(int index)
{
    // E.g. at(-1) and at(28) both give entry 27, the default.
    return Table[index >= 0 && index < count() ? index : DefaultIndex];
}

QString charset(int index)
{
    // Returns a QString copy; the table itself holds views of static literals.
    return at(index).charset.toString();
}
} // namespace MailEncodings
