#pragma once

#include <QString>

// The free bytes available to the caller on the filesystem that holds path (statvfs). Throws QvError 8098
// "Error in freeDiskSpace" when the query fails.
double freeDiskSpace(const QString& path);
