#pragma once

#include "engine/PatternList.h"

#include <QStringList>

class Registry;

// The do-not-notify list (the setting "DontSayFailuresAbout"): files whose copy failures are counted but
// not reported. Prepared when first needed and kept until it is dropped (when the list changes).
class DontSayList {
public:
    // Reads the setting again.
    void prepareDontSayList(Registry& registry);
    // Whether the path is on the list: it equals an entry (without regard to case) or matches it as a
    // pattern. An empty list is prepared first, so an empty setting is read again at every call. Never throws.
    bool isDontSayFile(Registry& registry, QStringView fileName);
    // Forgets the prepared list; the next test reads the setting again.
    void drop();

private:
    QStringList m_entries;
    PatternList m_patterns;
};
