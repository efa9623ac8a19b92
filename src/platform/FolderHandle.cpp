/*
 * Keeps one O_PATH descriptor to a folder and looks at its entries with fstatat relative to it,
 * without following links.
 */
#include "platform/FolderHandle.h"

#include "platform/RetryInterrupted.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderHandle::FolderHandle(const QString& path)
{
    // An O_PATH descriptor needs no read permission on the folder; the name is encoded to bytes
    // for open.
    m_fd =
        retryInterrupted([&] { return ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderHandle::statEntry(const QByteArray& name, struct stat& st) const
{
    return m_fd >= 0 && ::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}
