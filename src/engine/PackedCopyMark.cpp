/*
 * Decides whether an archive in a backup is one of the program's packed copies. isPackedCopyOf
 * opens the file once and reads the zip through that descriptor, then checks for exactly one entry
 * whose name matches. evidenceOf then grades the archive: the mark comment decides at once, while
 * matching zip times count only if holdsPlainCopy finds no plain copy beside it. holdsPlainCopy
 * and isPackedCopyOf call each other, and each step strips ".zip" from the name, so the chain
 * ends.
 */
#include "engine/PackedCopyMark.h"

#include "engine/ZipComponent.h"
#include "platform/PathStatus.h"
#include "platform/SourceFile.h"
#include "util/QvError.h"

#include <algorithm>
#include <ctime>
#include <tuple>

using namespace Qt::StringLiterals;

namespace PackedCopyMark {

namespace {
// A time as the zip format stores it: local date and time, years from 1980 (earlier ones are counted as 1980, the
// date and time kept) in seven bits, seconds halved.
std::tuple<int, int, int, int, int, int> zipFields(qint64 seconds)
{
    const time_t time = time_t(seconds);
    struct tm local {};
    if (localtime_r(&time, &local) == nullptr)
        return {};
    // A year before 1980 counts as 1980: tm_year 75 gives 0, and 2024 (124) gives 44; the mask
    // keeps seven bits.
    const int year = (std::max(local.tm_year, 80) - 80) & 127;
    // Halving makes 10:00:04 and 10:00:05 compare equal, as the zip format cannot tell them apart.
    return {year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec / 2};
}
} // namespace

QString comment()
{
    return u"Quarvel Backup packed copy"_s;
}

Evidence evidenceOf(const ZipComponent& zip, qint64 archiveModified)
{
    if (zip.entryCount() != 1)
        return Evidence::None;
    if (zip.comment() == comment())
        return Evidence::Marked;
    const qint64 entryModified = zip.entryModified(1);
    // A negative entry time is taken as unknown and gives no evidence.
    return entryModified >= 0 && zipFields(entryModified) == zipFields(archiveModified) ? Evidence::Times
                                                                                        : Evidence::None;
}

bool namesMatch(const QString& candidate, const QString& name)
{
    if (candidate.size() != name.size())
        return false;
    // Only a "?" in name is a wildcard; a "?" in candidate must be matched like any other
    // character.
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i] != u'?' && candidate[i].toCaseFolded() != name[i].toCaseFolded())
            return false;
    return true;
}

bool isPackedCopyOf(const QString& archivePath, const QString& fileName)
{
    Evidence evidence = Evidence::None;
    try {
        SourceFile archive;
        if (archive.open(archivePath) != 0)
            return false;
        ZipComponent zip;
        // Opening the descriptor's /proc path lets the zip read the very file already opened,
        // without resolving archivePath again.
        zip.open(u"/proc/self/fd/"_s + QString::number(archive.fd()));
        if (zip.entryCount() == 1 && namesMatch(zip.entryName(1), fileName))
            evidence = evidenceOf(zip, qint64(archive.status().st_mtim.tv_sec));
    } catch (const QvError&) {
        return false; // a link, a special file, no archive
    }
    return evidence == Evidence::Marked ||
           (evidence == Evidence::Times && !holdsPlainCopy(archivePath.left(archivePath.lastIndexOf(u'/') + 1) + fileName));
}

bool holdsPlainCopy(const QString& path)
{
    if (!PathStatus::exists(path))
        return false;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // For "a.txt.zip.zip" this asks whether the file is a packed copy of "a.txt.zip"; if it is, it
    // is no plain copy.
    return !name.endsWith(u".zip"_s, Qt::CaseInsensitive) || !isPackedCopyOf(path, name.chopped(4));
}

} // namespace PackedCopyMark
