#include "engine/cBackupFile.h"

#include "engine/ChangeDetection.h"
#include "engine/HistorizedVersions.h"
#include "engine/QS_FileCopy.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "platform/ArchiveBit.h"
#include "platform/FileMetadata.h"
#include "util/AppContext.h"
#include "util/QvError.h"

#include <QFile>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int ComponentCancelled = 11103;
} // namespace

void cBackupFile::setSourcePath(const QString& path)
{
    m_sourcePath = path;
    m_fileName = path.mid(path.lastIndexOf(u'/') + 1);
}

bool cBackupFile::BackItUp(AppContext& ctx, bool p_blnWriteFileToSavedList)
{
    RunState& run = ctx.run;
    try {
        const bool tape = isTapeDestination(DestPath);
        const bool versioned = Versioniert || (!tape && fctMustBeHistorizisedGlobally(run, m_fileName));
        const bool packed = m_fileName.toLower().endsWith(u".zip"_s) ? Encrypted : (Encrypted || Zipped);
        const bool historize = versioned && !tape && !fctLocalFileIstGleich(m_sourcePath, DestPath, packed);

        // Packed copies, tapes and the remote area are written by their own layers.
        if (packed)
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"Gepackte und verschlüsselte Kopien sind in dieser Version noch nicht verfügbar."_s));
        if (tape)
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"Sicherungen auf Band sind in dieser Version noch nicht verfügbar."_s));
        if (RemoteBackupFTP || isRemoteBackupPath(DestPath))
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"Sicherungen auf den FTP-Server sind in dieser Version noch nicht verfügbar."_s));

        // The old copy is historized only once the new one is complete, just before it takes its place.
        QS_FileCopy(ctx, m_sourcePath, DestPath, run.CopyOpenFiles, [&] {
            if (historize)
                subHistorisizeFile(ctx, DestPath);
        });

        if (run.stopAfterThisFile)
            run.CancelRequested = true;
        if (!run.KeepArchiveBit && ArchiveBit::isSet(m_sourcePath))
            ArchiveBit::clear(m_sourcePath);
        // The verification list of the run takes the file here once it exists (VerifyRun and
        // p_blnWriteFileToSavedList).
        Q_UNUSED(p_blnWriteFileToSavedList);
        deleteTempFiles();
        return false;
    } catch (const QvError& error) {
        deleteTempFiles();
        if (run.stopAfterThisFile)
            run.CancelRequested = true;
        if (error.number() == ComponentCancelled)
            throw QvError(QvErr::UserCancelled, QString());
        throw;
    }
}

void cBackupFile::CopyFileAttributes(const QString& p_sSourceFile, const QString& p_sDestFile)
{
    FileMetadata::copySecurity(p_sSourceFile, p_sDestFile);
    FileMetadata::copyTimes(p_sSourceFile, p_sDestFile);
}

void cBackupFile::DeleteTempFile(const QString& p_sTempFile)
{
    if (p_sTempFile.isEmpty())
        return;
    subDeleteReadOnly(p_sTempFile);
    ::unlink(QFile::encodeName(p_sTempFile).constData());
}

void cBackupFile::subDeleteReadOnly(const QString& p_sFileName)
{
    // Hidden files are hidden by their name here, which stays.
    FileMetadata::makeWritable(p_sFileName);
}

void cBackupFile::deleteTempFiles()
{
    for (const QString& file : std::as_const(m_tempFiles))
        DeleteTempFile(file);
    m_tempFiles.clear();
}
