#include "store/RecentFiles.h"

#include "store/Registry.h"

#include <QDir>
#include <QFileInfo>

// Keeps a most-recent-first list of four job file paths in the registry. addToRecentFiles reads
// all four entries through recentFiles, reorders them and writes all four back.
QStringList recentFiles(Registry& registry)
{
    QStringList entries;
    for (int n = 1; n <= RecentFiles::Count; ++n)
        entries << registry.textValue(registry.settingsRoot(), RegKeys::RecentFiles, QString::number(n));
    return entries;
}

void addToRecentFiles(Registry& registry, const QString& name)
{
    if (name.isEmpty())
        return;
    // The list is read from any folder later: a name relative to this process's folder would lead elsewhere.
    const QString path = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    QStringList entries = recentFiles(registry);
    // From [a,b,c,d], adding c gives [c,a,b,d], and adding e drops d and gives [e,a,b,c].
    if (entries.contains(path))
        entries.removeAll(path);
    else
        entries.removeLast();
    entries.prepend(path);
    // Padding keeps the write loop in bounds when removeAll took out more than one copy.
    while (entries.size() < RecentFiles::Count)
        entries << QString();
    for (int n = 1; n <= RecentFiles::Count; ++n)
        registry.setTextValue(registry.settingsRoot(), RegKeys::RecentFiles, QString::number(n), entries[n - 1]);
}
