#pragma once

#include <QString>

// Paths on the remote backup area (the FTP server) start with "[remote backup]" in any case.
inline bool isRemoteBackupPath(const QString& path)
{
    return path.startsWith(QStringLiteral("[remote backup]"), Qt::CaseInsensitive);
}
