#pragma once

#include <QString>
#include <QStringList>

class Registry;

// The recently used job files: values "1".."4" of the RecentFiles key under the settings root, most recent
// first.
namespace RecentFiles {
inline constexpr int Count = 4;
}

// Puts the job file name at the top of the list, as an absolute path (a relative one is taken from the current
// folder); a path already listed moves up, otherwise the fourth entry falls off. An empty name is ignored.
void addToRecentFiles(Registry& registry, const QString& name);
// The four entries in order; unused ones are empty, so position n is entry n + 1.
QStringList recentFiles(Registry& registry);
