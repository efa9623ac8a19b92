/*
 * Creates a unique temporary file through mkstemp in this process's private folder and hands back
 * only its path, closing the descriptor at once.
 */
#include "platform/TempFiles.h"

#include "platform/ErrnoMap.h"
#include "platform/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <stdlib.h>
#include <unistd.h>

namespace TempFiles {

QString create(const QString& prefix)
{
    QByteArray pattern = QFile::encodeName(PrivateFolder::processFolder() + u'/' + prefix) + "XXXXXX";
    // mkstemp replaces the six X in place, so pattern holds the final name afterwards.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        ErrnoMap::throwSystemError(errno);
    ::close(fd);
    return QFile::decodeName(pattern);
}

} // namespace TempFiles
