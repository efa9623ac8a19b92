/*
 * Answers questions about a path by name through stat or lstat, and about folder contents through
 * one read of a DirectoryReader. Unreadable and missing paths both give false or 0.
 */
#include "platform/PathStatus.h"

#include "platform/DirectoryReader.h"

#include <QFile>

#include <cerrno>
#include <optional>

namespace {
// Whether the folder can be read, and then whether it lists anything.
std::optional<bool> listsAnything(const QString& path)
{
    DirectoryReader reader(path);
    DirectoryReader::Entry entry;
    if (!reader.isOpen())
        return std::nullopt;
    // True when the reader yields a first entry; whether "." and ".." count depends on
    // DirectoryReader.
    return reader.next(entry);
}

bool statOf(const QString& path, PathStatus::Links links, struct stat& st)
{
    const QByteArray name = QFile::encodeName(path);
    return (links == PathStatus::Links::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0;
}
} // namespace

namespace PathStatus {

bool exists(const QString& path)
{
    struct stat st {};
    return statOf(path, Links::NoFollow, st);
}

bool isMissing(const QString& path)
{
    struct stat st {};
    // errno is the one left by the failed stat call, so a permission error is not reported as
    // missing.
    return !statOf(path, Links::NoFollow, st) && errno == ENOENT;
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return statOf(path, Links::Follow, st) && S_ISDIR(st.st_mode);
}

bool regularFileStatus(const QString& path, Links links, struct stat& st)
{
    return statOf(path, links, st) && S_ISREG(st.st_mode);
}

qint64 sizeOf(const QString& path)
{
    struct stat st {};
    // A failed stat and an empty file both give 0.
    return statOf(path, Links::Follow, st) ? qint64(st.st_size) : 0;
}

bool isEmptyFolder(const QString& path)
{
    // An unreadable folder gives nullopt, which equals neither false nor true, so both this and
    // holdsEntries answer false.
    return listsAnything(path) == false;
}

bool holdsEntries(const QString& path)
{
    return listsAnything(path) == true;
}

} // namespace PathStatus
