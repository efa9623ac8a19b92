#pragma once

#include <QRegularExpression>
#include <QString>

// Disc destinations name the writer's device, "/dev/sr0/Backup": they are written by the disc writer, never
// as folders in the device file system.
inline bool isDiscWriterPath(const QString& path)
{
    static const QRegularExpression writer(QStringLiteral("^/dev/sr[0-9]+(/|$)"));
    return writer.match(path).hasMatch();
}
