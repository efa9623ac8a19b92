/*
 * Records copied files as name and folder, up to Limit; any file past that only sets the overflow
 * flag.
 */
#include "engine/StoredFilesList.h"

void StoredFilesList::clear()
{
    m_entries.clear();
    m_moreFiles = false;
}

void StoredFilesList::add(const QString& filePath)
{
    if (m_entries.size() >= Limit) {
        m_moreFiles = true;
        return;
    }
    // Example: "/a" gives folder "/".
    const qsizetype slash = filePath.lastIndexOf(u'/');
    if (slash < 0)
        m_entries.append({filePath, QString()});
    else
        m_entries.append({filePath.mid(slash + 1), slash == 0 ? QStringLiteral("/") : filePath.left(slash)});
}
