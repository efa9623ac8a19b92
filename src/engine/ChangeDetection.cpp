#include "engine/ChangeDetection.h"

#include "engine/ZipComponent.h"
#include "util/QvError.h"

#include <QFile>

#include <cstdlib>
#include <sys/stat.h>

namespace {
constexpr qint64 NsPerSecond = 1000000000;

bool statFile(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The uncompressed size of a packed copy's first entry; -1 when the archive cannot be read.
qint64 packedSize(const QString& archive)
{
    try {
        ZipComponent zip;
        zip.open(archive);
        return zip.entryCount() >= 1 ? zip.entrySize(1) : -1;
    } catch (const QvError&) {
        return -1;
    }
}

qint64 modifiedNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * NsPerSecond + st.st_mtim.tv_nsec;
}
} // namespace

bool fctLocalFileIstGleich(const QString& p_sFile1, const QString& p_sFile2, bool p_blnCompareTheZippedFile)
{
    struct stat source {};
    struct stat copy {};
    if (!statFile(p_sFile1, source) || !statFile(p_sFile2, copy))
        return false;
    const qint64 difference = std::llabs(modifiedNs(source) - modifiedNs(copy));
    if (difference == 0)
        return true;
    // One minute as the single-precision day fraction 1/1440 (a hair above 60 s).
    const double oneMinuteSeconds = double(float(1.0 / 1440.0)) * 86400.0;
    if (double(difference) / NsPerSecond > oneMinuteSeconds)
        return difference / NsPerSecond == 3600;
    if (p_blnCompareTheZippedFile)
        return source.st_size == packedSize(p_sFile2);
    return source.st_size == copy.st_size;
}
