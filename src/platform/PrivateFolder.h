#pragma once

#include <QString>

class QFile;

// The folder of the running user for the program's own files outside the user's folders: locks, sockets, the
// verification trace, temporary copies. It is the user's alone (mode 0700, owned by the user, no symbolic link
// on the way), so that another user of the machine can neither read those files nor plant a link that a run
// (as root, perhaps) would write through:
// - "$XDG_RUNTIME_DIR/qvsafe" when the runtime folder is the user's own and not open to others;
// - else "qvsafe-UID" in the temporary folder, when it is made or found with that owner and mode;
// - else a new folder made with mkdtemp (locks in it are then this process's alone).
// Each process keeps its temporary files in a sub-folder of its own that it holds locked; the first use in a
// process removes the sub-folders of processes that ended (a killed run leaves its temporary copies there).
namespace PrivateFolder {
// The folder, made on first use. Throws QvError when none can be made.
QString path();
// "<folder>/<name>".
QString file(const QString& name);
// The sub-folder of this process for temporary files, made on first use. Throws QvError.
QString processFolder();
// Opens or creates name in the folder with O_NOFOLLOW and mode 0600; flags as for open(2) (O_CREAT, O_TRUNC
// ... are added by the caller). Answers the descriptor, or -1 with errno set.
int open(const QString& name, int flags);
// Opens or creates name in the folder for writing (as open), into file, which then owns the descriptor; false
// when it cannot be opened. Throws QvError when the folder cannot be made.
bool openForWriting(const QString& name, QFile& file);
} // namespace PrivateFolder
