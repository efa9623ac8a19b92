/*
 * Answers access questions with direct POSIX calls, each turning a failure into the errno of the
 * call that failed. ownerAndMode formats an lstat result for messages.
 */
#include "platform/AccessCheck.h"

#include "platform/Descriptor.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AccessCheck {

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
    // O_NOFOLLOW makes a final symbolic link fail instead of opening its target, and O_NONBLOCK
    // keeps a FIFO from blocking. The descriptor closes on return.
    const OwnedDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    return fd.get() < 0 ? errno : 0;
}

int fileWriteError(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat, not stat, so a link at path falls through to the folder test. Without O_CREAT or
    // O_TRUNC, the file's content is left as it is.
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return OwnedDescriptor(::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)).get() >= 0
                   ? 0
                   : errno;
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(folderName.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // W_OK is needed to add an entry and X_OK to reach into the folder.
    return ::access(folderName.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

QString ownerAndMode(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const passwd* user = ::getpwuid(st.st_uid);
    const group* userGroup = ::getgrgid(st.st_gid);
    const QString owner = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(st.st_uid);
    const QString groupName = userGroup ? QString::fromLocal8Bit(userGroup->gr_name) : QString::number(st.st_gid);
    QString mode = S_ISDIR(st.st_mode)   ? QStringLiteral("d")
                   : S_ISLNK(st.st_mode) ? QStringLiteral("l")
                                         : QStringLiteral("-");
    static const char letters[] = "rwxrwxrwx";
    // 0400 >> bit walks from owner read to others execute, so mode 0640 gives rw-r-----. The
    // setuid, setgid and sticky bits are not shown.
    for (int bit = 0; bit < 9; ++bit)
        mode += (st.st_mode & (0400 >> bit)) ? QChar::fromLatin1(letters[bit]) : QChar(u'-');
    return owner + u':' + groupName + u' ' + mode;
}

} // namespace AccessCheck
