/*
 * Decides whether a file may be trusted by checking, in order, the links on its given path, then
 * the owner and mode of the resolved file, then those of its folder. The first doubt found is the
 * answer.
 */
#include "platform/TrustedFile.h"

#include "platform/TrustedLinks.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace TrustedFile {

Doubt doubtAbout(const QString& path)
{
    const QByteArray given = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (!TrustedLinks::isTrustedPath(given))
        return Doubt::LinkOfOtherUser;
    const QString real = QFileInfo(path).canonicalFilePath();
    struct stat file {};
    struct stat folder {};
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &file) != 0 ||
        ::stat(QFile::encodeName(QFileInfo(real).path()).constData(), &folder) != 0)
        return Doubt::Unreadable;
    if (!TrustedLinks::isTrusted(file.st_uid))
        return Doubt::OtherOwner;
    if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Doubt::WritableByOthers;
    // A sticky folder that others may write, such as one with mode 1777, still lets only owners
    // replace their files, so it does not count as open.
    const bool othersMayReplace = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0;
    if (!TrustedLinks::isTrusted(folder.st_uid) || othersMayReplace)
        return Doubt::FolderOpenToOthers;
    return Doubt::None;
}

} // namespace TrustedFile
