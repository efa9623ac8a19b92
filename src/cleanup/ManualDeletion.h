#pragma once

#include "cleanup/DeletedFilesWalk.h"

#include <QString>
#include <QStringList>

#include <functional>

class ConfinedFolder;
class CleanupPlace;

// Deleting files and folders of a backup that the user chose by hand, by their paths relative to the clean-up
// place. Every entry is a plain file or folder here: names and origins are not looked at. A symbolic link goes
// as itself, never what it points to; nothing outside the place is reached.
class ManualDeletion {
public:
    // goOn is asked before each file; false stops the deletion (a cancel).
    ManualDeletion(const CleanupPlace& place, BackupWalk::GoOn goOn);

    // Deletes the file at relative; nothing happens when it is gone already (removed with its folder).
    void deleteFile(const QString& relative);
    // Deletes the folder at relative with everything in it; each file deleted counts.
    void deleteFolder(const QString& relative);
    // Deletes the folder at relative when nothing is left in it; one that still holds anything stays, and
    // nothing happens when it is gone already.
    void deleteFolderIfEmpty(const QString& relative);

    int deletedFiles() const { return m_deleted; }
    // One line each: the reason, ": " and the path of a chosen entry, or the name of a file inside a folder.
    const QStringList& failures() const { return m_failures; }
    bool cancelled() const { return m_cancelled; }

private:
    bool goOn();
    // Calls use with the folder that holds relative and the entry's name; a folder above it that is gone already
    // is no failure.
    void inParentOf(const QString& relative, const std::function<void(const ConfinedFolder&, const QString&)>& use);
    // Empties and removes the folder name in parent; shown is its path for messages.
    void removeFolder(const ConfinedFolder& parent, const QString& name, const QString& shown);
    void fail(int err, const QString& what);

    const CleanupPlace& m_place;
    BackupWalk::GoOn m_goOn;
    int m_deleted = 0;
    QStringList m_failures;
    bool m_cancelled = false;
};
