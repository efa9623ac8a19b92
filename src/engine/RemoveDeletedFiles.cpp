#include "engine/RemoveDeletedFiles.h"

#include "engine/DestinationFolders.h"
#include "engine/DrivePath.h"
#include "engine/HistorizedVersions.h"
#include "engine/JobSourceGuard.h"
#include "engine/PackedCopyMark.h"
#include "engine/ShowMessage.h"
#include "platform/DirectoryReader.h"
#include "platform/ErrnoMap.h"
#include "platform/PathStatus.h"
#include "platform/RemoveFile.h"
#include "engine/AppContext.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
QString withSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// True only when the path is known not to exist.
bool confirmedMissing(const QString& path)
{
    return PathStatus::isMissing(path);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// With the ".zip" rule: a copy "x.zip" may be the packed copy of "x" and stays while "x" exists, unless a plain copy
// "x" lies beside it and it is no packed copy (a user's own "x.zip", backed up as it is beside "x").
bool originalIsGone(const QString& original, const QString& copyPath, bool file)
{
    if (!confirmedMissing(original))
        return false;
    if (!file || !original.endsWith(u".zip"_s, Qt::CaseInsensitive) || confirmedMissing(original.chopped(4)))
        return true;
    const QString plainCopy = copyPath.chopped(4);
    return PackedCopyMark::holdsPlainCopy(plainCopy) && !PackedCopyMark::isPackedCopyOf(copyPath, nameOf(plainCopy));
}

// Several items may keep copies in one place (two items stored straight into one folder): a copy is deleted
// only when every item whose backup holds its place has lost the original. currentOriginal is the original
// for the item being run.
bool goneForEveryItem(const RunState& run, const QString& copyPath, const QString& currentOriginal, bool file)
{
    if (!originalIsGone(currentOriginal, copyPath, file))
        return false;
    for (const BackupPlace& place : run.backupPlaces) {
        if (!copyPath.startsWith(place.root + u'/'))
            continue;
        if (!originalIsGone(place.sourceFolder + copyPath.mid(place.root.size() + 1), copyPath, file))
            return false;
    }
    return true;
}

// Removing a name needs no permission on the file itself (and a mode change could follow a planted link).
void deleteFile(const QString& path)
{
    if (const int err = removeFile(path); err != 0 && err != ENOENT)
        ErrnoMap::throwSystemError(err);
}
} // namespace

bool isFileDeleted(const QString& copyPath, const QString& sourceFolder)
{
    return originalIsGone(withSlash(sourceFolder) + nameOf(copyPath), copyPath, true);
}

bool isFolderDeleted(const QString& folderName, const QString& sourceFolder)
{
    return originalIsGone(withSlash(sourceFolder) + folderName, QString(), false);
}

void removeDeletedFiles(AppContext& ctx, bool storeAbsolute, const QString& sourcePath, const QString& destPath,
                        const std::function<bool(const QString& missingFolder)>& keepsCopiesOf)
{
    RunState& run = ctx.run;
    if (run.keepDeletedCopies)
        return;
    try {
        ctx.ui.setStatusText(
            ctx.tr(u"Entfernen von Dateien, die auf dem Originaldatenträger nicht mehr vorhanden sind."_s));
        const QString source = withSlash(sourcePath);
        const QString dest = withSlash(destPath);
        const QString backupFolder = storeAbsolute ? dest : dest + DrivePath::mirroredFolder(source);

        DirectoryReader reader(backupFolder);
        if (!reader.isOpen()) {
            if (reader.openError() == ENOENT)
                return;
            ErrnoMap::throwSystemError(reader.openError());
        }
        DirectoryReader::Entry entry;
        while (!run.cancelRequested && reader.next(entry)) {
            EventYield::yieldIfDue();
            if (entry.name.isEmpty())
                continue; // a name this program never writes
            const QString path = backupFolder + entry.name;
            const bool folder = entry.kind == DirectoryReader::Kind::Folder;
            // Links are backed up as links and go like files (the link itself, never what it points to).
            if (!folder && entry.kind != DirectoryReader::Kind::File && entry.kind != DirectoryReader::Kind::SymLink)
                continue;
            if (!goneForEveryItem(run, path, source + entry.name, !folder))
                continue;
            if (folder && keepsCopiesOf(source + entry.name + u'/'))
                continue;
            if (!folder && isHistorizedCopyName(path))
                continue;
            if (folder)
                removeDirectoryTree(ctx, path, true); // refuses a folder of a source, and says so
            else if (!touchesJobSource(run, path))
                deleteFile(path);
        }
    } catch (const QvError& error) {
        MessageRequest request;
        request.text = u"subRemoveDeletedFiles: ["_s + QString::number(error.number()) + u"] "_s + error.description();
        request.buttons = vb::Critical;
        request.silentAnswer = vb::Yes;
        showMessage(ctx, request);
    }
}
