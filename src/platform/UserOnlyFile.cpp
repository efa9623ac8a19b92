/*
 * Opens a file for appending inside a confined folder without following or waiting on what is at
 * the name, then hands the descriptor to a QFile.
 */
#include "platform/UserOnlyFile.h"

#include "platform/ConfinedFolder.h"
#include "platform/Descriptor.h"
#include "platform/RetryInterrupted.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserOnlyFile {

int openForAppend(QFile& file, const ConfinedFolder& folder, const QString& name)
{
    const QByteArray raw = QFile::encodeName(name);
    if (raw.isEmpty() || raw.contains('/') || raw == "." || raw == "..")
        return EINVAL;
    const auto openAt = [&](int flags) {
        return retryInterrupted([&] {
            return ::openat(folder.descriptor(), raw.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | flags,
                            0600);
        });
    };
    // A file made here is this user's own; one that was there already must be shown to be.
    bool created = true;
    // O_EXCL comes first. Success proves the file is new and this user's, while EEXIST means it
    // must be checked, and the reopen uses O_NONBLOCK so that a FIFO at the name does not block
    // the open.
    OwnedDescriptor fd(openAt(O_CREAT | O_EXCL));
    if (fd.get() < 0 && errno == EEXIST) {
        created = false;
        fd = OwnedDescriptor(openAt(O_NONBLOCK));
    }
    if (fd.get() < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (!created && (st.st_nlink != 1 || st.st_uid != ::geteuid()))
        return EPERM;
    // Setting the status flags to O_APPEND alone drops O_NONBLOCK again.
    if (::fcntl(fd.get(), F_SETFL, O_APPEND) != 0) // writes wait again
        return errno;
    if (!file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return EIO;
    // The QFile now closes the descriptor, so the owner lets go of it to avoid a second close.
    fd.release();
    return 0;
}

} // namespace UserOnlyFile
