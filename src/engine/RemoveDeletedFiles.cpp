#include "engine/RemoveDeletedFiles.h"

#include "engine/DestinationFolders.h"
#include "engine/DrivePath.h"
#include "engine/HistorizedVersions.h"
#include "engine/ShowMessage.h"
#include "platform/DirectoryReader.h"
#include "platform/ErrnoMap.h"
#include "platform/FileMetadata.h"
#include "util/AppContext.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QString withSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// True only when the path is known not to exist.
bool confirmedMissing(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

void deleteFile(const QString& path)
{
    FileMetadata::makeWritable(path);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw ErrnoMap::systemError(errno);
}
} // namespace

bool fctIsFileDeleted(const QString& copyName, const QString& sourceFolder)
{
    const QString original = withSlash(sourceFolder) + copyName;
    if (!confirmedMissing(original))
        return false;
    if (copyName.endsWith(u".zip"_s, Qt::CaseInsensitive))
        return confirmedMissing(original.chopped(4));
    return true;
}

bool fctIsFolderDeleted(const QString& folderName, const QString& sourceFolder)
{
    return confirmedMissing(withSlash(sourceFolder) + folderName);
}

void subRemoveDeletedFiles(AppContext& ctx, bool p_blnStoreToAbsolute, const QString& p_sSourcePath,
                           const QString& p_sDestPath)
{
    RunState& run = ctx.run;
    try {
        ctx.ui.setStatusText(
            ctx.tr(u"Entfernen von Dateien, die auf dem Originaldatenträger nicht mehr vorhanden sind."_s));
        const QString source = withSlash(p_sSourcePath);
        const QString dest = withSlash(p_sDestPath);
        const QString backupFolder = p_blnStoreToAbsolute ? dest : dest + DrivePath::mirroredFolder(source);

        DirectoryReader reader(backupFolder);
        if (!reader.isOpen()) {
            if (reader.openError() == ENOENT)
                return;
            throw ErrnoMap::systemError(reader.openError());
        }
        DirectoryReader::Entry entry;
        while (!run.CancelRequested && reader.next(entry)) {
            EventYield::yieldIfDue();
            if (entry.name.isEmpty())
                continue; // a name this program never writes
            const QString path = backupFolder + entry.name;
            if (entry.kind == DirectoryReader::Kind::Folder) {
                if (fctIsFolderDeleted(entry.name, source))
                    RemoveDirectoryTree(ctx, path, true);
            } else if (entry.kind == DirectoryReader::Kind::File) {
                if (fctIsFileDeleted(entry.name, source) && !fctIsHistorisizedItem_WithoutCheck(path))
                    deleteFile(path);
            }
        }
    } catch (const QvError& error) {
        MessageRequest request;
        request.text = u"subRemoveDeletedFiles: ["_s + QString::number(error.number()) + u"] "_s + error.description();
        request.buttons = vb::Critical;
        request.silentAnswer = vb::Yes;
        ShowMessage(ctx, request);
    }
}
