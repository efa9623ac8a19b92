#pragma once

#include "platform/ConfinedFolder.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Walking a backup folder held as a ConfinedFolder, never through a symbolic link: the clean-up's searches and
// deletions reach every entry by its path relative to the folder they were given.
namespace BackupWalk {
enum class Kind { File, Folder }; // a symbolic link is a file here: it goes as itself, never what it points to

struct Entry {
    QString name;
    QString path; // relative to the walked folder, "/"-separated, without a closing "/"
    Kind kind = Kind::File;
};

// Answers whether the walk goes into a folder entry; false for a file ends nothing.
using Visitor = std::function<bool(const Entry&)>;
// Asked before each entry; false stops the walk (a cancel).
using GoOn = std::function<bool()>;

// The entries of the folder at relative ("" for top itself): sub-folders first, then files and links, each group
// in the order the file system gives. Special files and names that are not valid UTF-8 are left out. Throws
// QvError when the folder cannot be read.
std::vector<Entry> entriesOf(const ConfinedFolder& top, const QString& relative);
// Visits every entry below top, entering the folders visit answers true for. Answers false when goOn stopped it.
bool walk(const ConfinedFolder& top, const Visitor& visit, const GoOn& goOn);
// Calls use with the folder at relative below top ("" for top itself), reached name by name without following
// links. Throws QvError when a level is missing, not a folder or a link.
void withFolder(const ConfinedFolder& top, const QString& relative,
                const std::function<void(const ConfinedFolder&)>& use);
// "a/b/c" -> "a/b" and "c"; "c" -> "" and "c".
std::pair<QString, QString> splitParent(const QString& relative);
} // namespace BackupWalk
