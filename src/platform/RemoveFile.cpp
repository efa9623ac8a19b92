/*
 * Wraps unlink and reports 0 or the errno it left.
 */
#include "platform/RemoveFile.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

int removeFile(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}
