#include "platform/PrivateFolder.h"

#include "platform/ErrnoMap.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray processPrefix = "run-";
const QByteArray lockName = ".lock";

// A folder that is a real folder (no link), owned by this user and open to nobody else.
bool isPrivateFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    ::close(fd);
    return ok;
}

// Makes path with mode 0700 unless it exists; true when it is then a private folder.
bool makePrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

QString chooseFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime)) {
        const QByteArray folder = runtime + "/qvsafe";
        if (makePrivateFolder(folder))
            return QFile::decodeName(folder);
    }
    // QDir::tempPath() is empty when TMPDIR names no folder: never "/" then.
    const QString tempPath = QDir::tempPath();
    const QByteArray temp = QFile::encodeName(tempPath.isEmpty() ? u"/tmp"_s : tempPath);
    const QByteArray shared = temp + "/qvsafe-" + QByteArray::number(::geteuid());
    if (makePrivateFolder(shared))
        return QFile::decodeName(shared);
    // Somebody else holds that name (or made it open to others): a folder nobody can have prepared.
    QByteArray pattern = shared + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        ErrnoMap::throwSystemErrorAt(QFile::decodeName(shared), errno);
    return QFile::decodeName(pattern);
}

// Removes the files of a folder (no links followed, no sub-folders expected) and the folder.
void removeFlatFolder(int parentFd, const char* name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (DIR* dir = ::fdopendir(fd)) {
        while (dirent* entry = ::readdir(dir)) {
            const QByteArray entryName(entry->d_name);
            if (entryName != "." && entryName != "..")
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// The process folders whose process has ended: nobody holds their lock.
void removeEndedProcessFolders(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(::dup(fd));
    while (dir) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (!name.startsWith(processPrefix))
            continue;
        const int lock = ::openat(fd, QByteArray(name + '/' + lockName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            continue; // a running process
        }
        removeFlatFolder(fd, name.constData());
        if (lock >= 0)
            ::close(lock);
    }
    if (dir)
        ::closedir(dir);
    ::close(fd);
}
} // namespace

namespace PrivateFolder {

QString path()
{
    // Chosen again when the environment changes (tests give each case its own); a start cleans up once per
    // folder.
    static QHash<QByteArray, QString> chosen;
    const QByteArray key = qgetenv("XDG_RUNTIME_DIR") + '\n' + QFile::encodeName(QDir::tempPath());
    const auto known = chosen.constFind(key);
    if (known != chosen.constEnd() && isPrivateFolder(QFile::encodeName(*known)))
        return *known;
    const QString folder = chooseFolder();
    removeEndedProcessFolders(folder);
    chosen.insert(key, folder);
    return folder;
}

QString file(const QString& name)
{
    return path() + u'/' + name;
}

QString processFolder()
{
    static QHash<QString, QString> made; // per private folder
    const QString base = path();
    const auto known = made.constFind(base);
    if (known != made.constEnd() && isPrivateFolder(QFile::encodeName(*known)))
        return *known;
    QByteArray pattern = QFile::encodeName(base) + '/' + processPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        ErrnoMap::throwSystemError(errno);
    // Held for the life of the process (released only by its end), so that no other start removes it.
    const int lock = ::open(QByteArray(pattern + '/' + lockName).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        ErrnoMap::throwSystemError(errno);
    const QString folder = QFile::decodeName(pattern);
    made.insert(base, folder);
    return folder;
}

int open(const QString& name, int flags)
{
    return ::open(QFile::encodeName(file(name)).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool openForWriting(const QString& name, QFile& file)
{
    const int fd = open(name, O_WRONLY | O_CREAT);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace PrivateFolder
