/*
 * ManualDeletion deletes entries the user chose inside a CleanupPlace. It counts what it removed
 * and collects one failure line for each problem instead of throwing. Each call finds the entry's
 * parent through BackupWalk::withFolder and acts on the name there. Folders are emptied entry by
 * entry by removeFolder, so a cancel is noticed between entries. Once the cancel has been seen, it
 * stays set for every later call.
 */
#include "cleanup/ManualDeletion.h"

#include "cleanup/CleanupPlace.h"
#include "platform/ErrnoMap.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"

#include <cerrno>

#include <sys/stat.h>

namespace {
// A removal of a single entry is not stopped half-way: the cancel is asked between entries.
bool everything()
{
    // This is passed as the GoOn of a single remove, so one entry's removal is never cut off
    // half-way.
    return true;
}
} // namespace

ManualDeletion::ManualDeletion(const CleanupPlace& place, BackupWalk::GoOn goOn)
    : m_place(place), m_goOn(std::move(goOn))
{
}

bool ManualDeletion::goOn()
{
    // Once m_goOn has answered false, it is not asked again, and every later call sees the cancel.
    if (!m_cancelled && m_goOn && !m_goOn())
        m_cancelled = true;
    return !m_cancelled;
}

void ManualDeletion::fail(int err, const QString& what)
{
    m_failures << ErrnoMap::systemError(err).description() + u": " + what;
}

void ManualDeletion::inParentOf(const QString& relative,
                                const std::function<void(const ConfinedFolder&, const QString&)>& use)
{
    const auto [parent, name] = BackupWalk::splitParent(relative);
    try {
        BackupWalk::withFolder(m_place.folder(), parent, [&](const ConfinedFolder& folder) { use(folder, name); });
    } catch (const QvError& error) {
        // NotFound is dropped because an earlier deleteFolder call may already have taken the
        // parent along. Any other error becomes a failure line.
        if (error.number() != QvErr::NotFound) // a folder above it went with a chosen folder
            m_failures << error.description();
    }
}

void ManualDeletion::deleteFile(const QString& relative)
{
    if (!goOn())
        return;
    // An entry that is already gone (ENOENT) counts neither as deleted nor as a failure.
    inParentOf(relative, [&](const ConfinedFolder& folder, const QString& name) {
        // A folder put where the file was is not taken along with it (EISDIR).
        const int err = folder.removeFile(name);
        if (err == 0)
            ++m_deleted;
        else if (err != ENOENT)
            fail(err, m_place.path() + relative);
    });
}

void ManualDeletion::deleteFolder(const QString& relative)
{
    inParentOf(relative, [&](const ConfinedFolder& folder, const QString& name) {
        removeFolder(folder, name, m_place.path() + relative);
    });
}

void ManualDeletion::deleteFolderIfEmpty(const QString& relative)
{
    if (!goOn())
        return;
    inParentOf(relative, [&](const ConfinedFolder& folder, const QString& name) {
        const int err = folder.removeEmptyFolder(name);
        // A folder that still holds anything stays silently (ENOTEMPTY), as does one that is
        // already gone.
        if (err != 0 && err != ENOENT && err != ENOTEMPTY) // one that holds anything stays, silently
            fail(err, m_place.path() + relative);
    });
}

void ManualDeletion::removeFolder(const ConfinedFolder& parent, const QString& name, const QString& shown)
{
    struct stat st {};
    // If the name can no longer be looked at, it is treated as gone and nothing is reported.
    if (!parent.status(name, st))
        return;
    if (!S_ISDIR(st.st_mode)) { // a link or a file in the folder's place goes as itself
        if (const int err = parent.remove(name, everything); err == 0)
            ++m_deleted;
        else if (err != ENOENT)
            fail(err, shown);
        return;
    }
    try {
        const ConfinedFolder folder = parent.folder(name, false);
        // Sub-folders come first in the listing and are emptied recursively. goOn is asked before
        // every entry at every depth.
        for (const BackupWalk::Entry& entry : BackupWalk::entriesOf(folder, QString())) {
            if (!goOn())
                return;
            if (entry.kind == BackupWalk::Kind::Folder) {
                removeFolder(folder, entry.name, shown + u'/' + entry.name);
                continue;
            }
            if (const int err = folder.remove(entry.name, everything); err == 0)
                ++m_deleted;
            else if (err != ENOENT)
                fail(err, entry.name);
        }
    } catch (const QvError& error) {
        m_failures << error.description();
    }
    // After a cancel, the partly emptied folder itself stays.
    if (m_cancelled)
        return;
    // The folder goes last, once its contents are gone. If an entry failed inside it, this removal
    // fails too and is reported with the folder's shown path.
    if (const int err = parent.remove(name, everything); err != 0 && err != ENOENT)
        fail(err, shown);
}
