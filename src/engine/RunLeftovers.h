#pragma once

#include <QByteArray>
#include <QString>

// The temporary files a run makes in the backup and puts in place or removes itself, which a run that ended
// before its time (killed, a power loss) leaves behind: unfinished copies (".qvb-XXXXXX.part"), the zip
// writer's temporary archives (".qvb" + up to six hex digits, and its library's ".qvbXXX.XXXXXX") and the
// open-file tool's copies (NAME + "_new(" + digits + ")").
namespace RunLeftovers {
// Whether name is one that only the program gives its temporary files.
bool isLeftoverName(const QByteArray& name);

// Removes the leftovers in a destination folder that no live process holds; only regular files, never through
// a symbolic link.
void remove(const QString& folder);
} // namespace RunLeftovers
