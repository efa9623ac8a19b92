#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Files that a process which ended before its time (killed, a power loss) left behind.
namespace StaleFiles {
// Removes the regular files of folder whose names isLeftover accepts and that no live process holds: none has
// them locked (flock) or open. A symbolic link is never followed nor removed, and a file that was renamed or
// replaced meanwhile stays.
void removeUnheld(const QString& folder, const std::function<bool(const QByteArray& name)>& isLeftover);
} // namespace StaleFiles
