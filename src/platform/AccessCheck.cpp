#include "platform/AccessCheck.h"

#include "platform/Descriptor.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AccessCheck {

bool isSuperUser()
{
    return ::geteuid() == 0;
}

int readError(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0 ? 0 : errno;
}

bool mayWrite(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

int openError(const QString& path)
{
    const OwnedDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    return fd.get() < 0 ? errno : 0;
}

bool fileWritable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return OwnedDescriptor(::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)).get() >= 0;
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::stat(folderName.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folderName.constData(), W_OK | X_OK) == 0;
}

} // namespace AccessCheck
