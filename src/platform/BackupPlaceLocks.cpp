/*
 * Takes PlaceLock locks on a backup folder and the folders above it, for one BackupPlaceLocks
 * object. lockFolder builds the requests and lock takes them in order, reusing any folder this
 * object already locks. Shared locks that must become exclusive are raised only after every new
 * lock is held. The new locks join m_locks only when all of them succeeded.
 */
#include "platform/BackupPlaceLocks.h"

#include "platform/PathContainment.h"
#include "util/QvError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <iterator>
#include <sys/stat.h>

namespace {
bool isFolder(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders above folder, nearest first, the file-system root left out.
QStringList foldersAbove(QString folder)
{
    QStringList folders;
    for (folder = QFileInfo(folder).path(); folder.size() > 1; folder = QFileInfo(folder).path())
        folders << folder;
    return folders;
}
} // namespace

QString BackupPlaceLocks::lockFolder(const QString& folder)
{
    const QString resolved = PathContainment::resolved(folder);
    std::vector<Request> requests;
    if (isFolder(resolved))
        requests.push_back({resolved, PlaceLock::Mode::Exclusive});
    for (const QString& above : foldersAbove(resolved))
        if (isFolder(above))
            requests.push_back({above, PlaceLock::Mode::Shared});
    return lock(requests);
}

// Locks are matched by device and inode, not by path, so one folder reached under two spellings
// counts as the same lock; stat follows links here.
PlaceLock* BackupPlaceLocks::held(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return nullptr;
    for (PlaceLock& lock : m_locks)
        if (lock.isHeld() && lock.device() == quint64(st.st_dev) && lock.inode() == quint64(st.st_ino))
            return &lock;
    return nullptr;
}

// A request for a folder this object already locks takes no new lock. When a new lock is refused,
// the function returns at once and taken is dropped without reaching m_locks.
QString BackupPlaceLocks::lock(const std::vector<Request>& requests)
{
    std::vector<PlaceLock> taken;
    std::vector<std::pair<PlaceLock*, QString>> raise; // own shared locks that must become exclusive
    for (const Request& request : requests) {
        if (PlaceLock* own = held(request.folder)) {
            if (request.mode == PlaceLock::Mode::Exclusive && own->mode() == PlaceLock::Mode::Shared)
                raise.emplace_back(own, request.folder);
            continue;
        }
        try {
            std::optional<PlaceLock> lock = PlaceLock::tryAcquire(request.folder, request.mode);
            if (!lock)
                return request.folder;
            taken.push_back(std::move(*lock));
        } catch (const QvError&) {
            // A folder this user cannot open: no process of the user writes or cleans there through it.
        }
    }
    // When one raise fails, the locks raised before it go back to shared and taken is dropped, so
    // the call keeps nothing it changed.
    for (auto it = raise.begin(); it != raise.end(); ++it) {
        if (it->first->tryChange(PlaceLock::Mode::Exclusive))
            continue;
        for (auto done = raise.begin(); done != it; ++done)
            done->first->tryChange(PlaceLock::Mode::Shared);
        return it->second;
    }
    std::move(taken.begin(), taken.end(), std::back_inserter(m_locks));
    return {};
}
