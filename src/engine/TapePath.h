#pragma once

#include <QString>

// Tape destinations keep the drive syntax "\\.\TapeN" (any case).
inline bool isTapeDestination(const QString& path)
{
    return path.startsWith(QStringLiteral("\\\\.\\tape"), Qt::CaseInsensitive);
}
