/*
 * Keeps the do-not-notify list twice, as the expanded entries and as a pattern list built from
 * them. isDontSayFile fills both from the setting on its first use after drop, then tries the
 * patterns before an exact case-insensitive compare.
 */
#include "engine/DontSayList.h"

#include "store/Registry.h"
#include "store/Settings.h"

using namespace Qt::StringLiterals;

void DontSayList::prepareDontSayList(Registry& registry)
{
    // Clearing first means a repeated prepare replaces the list instead of appending every entry
    // again.
    drop();
    for (const QString& entry : PatternList::settingPatterns(Settings(registry).text(Setting::DontSayFailuresAbout))) {
        const QString expanded = entry.contains(u'%') ? PatternList::expandEnvironment(entry) : entry;
        m_entries << expanded;
        // Entries are mostly paths of files; one that is no valid pattern still matches as the path itself.
        m_patterns.add(expanded);
    }
}

bool DontSayList::isDontSayFile(Registry& registry, QStringView fileName)
{
    if (m_entries.isEmpty())
        prepareDontSayList(registry);
    if (m_patterns.matches(fileName))
        return true;
    for (const QString& entry : std::as_const(m_entries)) {
        if (fileName.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void DontSayList::drop()
{
    m_entries.clear();
    m_patterns.clear();
}
