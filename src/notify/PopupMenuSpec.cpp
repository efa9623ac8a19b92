/*
 * Parses the one-text pop-up menu description into entries and maps a chosen entry number back to
 * the text it returns. The constructor normalises the text, splits it at commas, and peels up to
 * MaxMarkers markers off the front of each field; the rest becomes the caption.
 */
#include "notify/PopupMenuSpec.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
constexpr int MaxMarkers = 4;

QString normalised(QString text)
{
    if (text.startsWith(u','))
        text.remove(0, 1);
    // Replacing in a loop collapses any run of commas: ",,," becomes ",," and then ",".
    while (text.contains(u",,"_s))
        text.replace(u",,"_s, u","_s);
    text.replace(u'¦', u'\t');
    return text;
}
} // namespace

PopupMenuSpec::PopupMenuSpec(const QString& menuItems)
{
    const QStringList fields = normalised(menuItems).split(u',');
    for (QString field : fields) {
        // After normalising, an empty field can only come from a trailing comma or an empty text,
        // which gives no entries at all.
        if (field.isEmpty())
            break;
        PopupMenuEntry entry;
        for (int marker = 0; marker < MaxMarkers && !field.isEmpty(); ++marker) {
            const QChar first = field.front();
            if (first == u'*') {
                // 1-based number of the entry being built; a later "*" overwrites it.
                m_defaultEntry = int(m_entries.size()) + 1;
            } else if (first == u'^') {
                entry.checked = true;
            } else if (first == u'#') {
                entry.disabled = true;
            } else if (first == u'<' && field.indexOf(u'>') > 0) {
                const qsizetype end = field.indexOf(u'>');
                entry.key = field.mid(1, end - 1);
                field.remove(0, end);
            } else {
                break;
            }
            field.remove(0, 1);
        }
        entry.caption = field;
        // A separator never stays checked, even when marked "^".
        if (entry.isSeparator())
            entry.checked = false;
        m_entries.append(entry);
    }
}

QString PopupMenuSpec::resultFor(int number) const
{
    if (number < 1 || number > m_entries.size())
        return QString();
    const PopupMenuEntry& entry = m_entries.at(number - 1);
    if (!entry.key.isEmpty())
        return entry.key;
    // For example, "&Open\tCtrl+O" returns "Open".
    return entry.caption.section(u'\t', 0, 0).remove(u'&');
}
