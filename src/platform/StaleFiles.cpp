#include "platform/StaleFiles.h"

#include "platform/DirectoryReader.h"
#include "platform/RetryInterrupted.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Takes the lock of a file; false when another open file holds it.
bool tryLock(int fd)
{
    return retryInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
}

bool isProcessId(const QByteArray& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a process has the file open, other than through this process's descriptor own (the open files of
// the processes this one may look at, in /proc).
bool openElsewhere(const struct stat& file, int own)
{
    const QByteArray self = QByteArray::number(::getpid());
    DirectoryReader processes(QByteArray("/proc"));
    DirectoryReader::Entry process;
    while (processes.next(process)) {
        if (!isProcessId(process.rawName))
            continue;
        DirectoryReader descriptors(QByteArray("/proc/" + process.rawName + "/fd"));
        DirectoryReader::Entry descriptor;
        while (descriptors.next(descriptor)) {
            if (process.rawName == self && descriptor.rawName == QByteArray::number(own))
                continue;
            struct stat st {};
            if (::fstatat(descriptors.descriptor(), descriptor.rawName.constData(), &st, 0) == 0 &&
                st.st_ino == file.st_ino && st.st_dev == file.st_dev)
                return true;
        }
    }
    return false;
}
} // namespace

namespace StaleFiles {

void removeUnheld(const QString& folder, const std::function<bool(const QByteArray& name)>& isLeftover)
{
    DirectoryReader reader(folder);
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        if (entry.kind != DirectoryReader::Kind::File || !isLeftover(entry.rawName))
            continue;
        const char* name = entry.rawName.constData();
        const int fd = ::openat(reader.descriptor(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Unheld, and still under that name (not renamed into place meanwhile).
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && tryLock(fd) && !openElsewhere(held, fd) &&
            ::fstatat(reader.descriptor(), name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            ::unlinkat(reader.descriptor(), name, 0);
        ::close(fd);
    }
}

} // namespace StaleFiles
