/*
 * Examines and creates single levels of a destination path. levelOf uses lstat and follows a link
 * only when TrustedLinks trusts its owner. makeFolder asks the fault seam first. Given a source
 * folder, it creates the level through its parent's descriptor and copies the source's security
 * onto it.
 */
#include "platform/DestinationLevel.h"

#include "platform/Descriptor.h"
#include "platform/FaultInjection.h"
#include "platform/FileMetadata.h"
#include "platform/TrustedLinks.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
int makeFolderLike(const QString& path, const QString& sourceFolder)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    // "/a/b" gives parent "/a" and name "b". "/a" has its slash at 0, so the parent is "/".
    const QByteArray parentName = QFile::encodeName(cut > 0 ? path.left(cut) : QStringLiteral("/"));
    const QByteArray name = QFile::encodeName(path.mid(cut + 1));
    const OwnedDescriptor parent(::open(parentName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return errno;
    // The mode 0700 keeps the new folder closed to others until copyFolderSecurity applies the
    // source's owner, mode and ACL.
    if (::mkdirat(parent.get(), name.constData(), 0700) == 0) {
        const OwnedDescriptor folder(
            ::openat(parent.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() >= 0)
            FileMetadata::copyFolderSecurity(sourceFolder, folder.get());
        return 0;
    }
    return errno == EEXIST ? 0 : errno;
}
} // namespace

namespace DestinationLevel {

Level levelOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat, so a link is seen as itself. A missing level is told apart from other failures.
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? Level::Missing : Level::Other;
    // Only a trusted link is followed: stat replaces st with its target's status, and a dangling
    // target counts as Other.
    if (S_ISLNK(st.st_mode) && (!TrustedLinks::isTrusted(st.st_uid) || ::stat(name.constData(), &st) != 0))
        return Level::Other;
    return S_ISDIR(st.st_mode) ? Level::Folder : Level::Other;
}

int makeFolder(const QString& path, const QString& sourceFolder)
{
    if (const int injected = FaultInjection::failure(FaultInjection::Point::MakeFolder, path))
        return injected;
    if (!sourceFolder.isEmpty())
        return makeFolderLike(path, sourceFolder);
    // Mode 0777 is reduced by the umask. EEXIST counts as success, so a level that already exists
    // is left as it is.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

} // namespace DestinationLevel
