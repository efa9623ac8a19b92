#pragma once

#include <QString>

// A byte count as a short text with its unit: "512 Byte", "2 KB", "3,5 MB", "1,25 GB" (the system's decimal
// separator, halves rounded to even, no trailing zeros).
QString formatSize(double bytes);
