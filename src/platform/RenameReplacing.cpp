/*
 * Wraps std::rename and reports 0 or the errno it left, an error code instead of a flag.
 */
#include "platform/RenameReplacing.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

int renameReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}
