#include "engine/PackedCopy.h"

#include "engine/AppContext.h"
#include "engine/BackupFile.h"
#include "engine/DestinationCopy.h"
#include "engine/PackedCopyMark.h"
#include "engine/ShowMessage.h"
#include "engine/ZipComponent.h"
#include "platform/FileLocks.h"
#include "platform/FileMetadata.h"
#include "platform/FreeSpace.h"
#include "platform/SourceFile.h"
#include "platform/TempFiles.h"
#include "store/EncryptionPassword.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Archives above this size show a percentage while they are written.
constexpr qint64 PercentShownFrom = 1048577;

// The zip component's progress: the per-file percentage for large archives, the user interface kept alive,
// and the cancel test of a copy: a cancel the user confirms for this file aborts the archive being written.
ZipComponent::ProgressHandler progressHandler(AppContext& ctx, ZipComponent& zip, const QString& dest)
{
    return [&ctx, &zip, dest, shown = QString()](int status, qint64 done, qint64 total) mutable {
        if (status == ZipComponent::StatusSaved || status == ZipComponent::StatusExtracted) {
            ctx.ui.setFileText(QString());
            shown.clear();
        }
        EventYield::yieldIfDue();
        if (status != ZipComponent::StatusSaving)
            return;
        if (copyMustStop(ctx, dest)) {
            zip.abort();
            return;
        }
        if (total < PercentShownFrom)
            return;
        const QString text = QString::number(std::min<qint64>(100, done * 100 / total)) + u'%';
        if (text != shown) {
            shown = text;
            ctx.ui.setFileText(text);
        }
    };
}

// The packed file changed while the archive was written: the archive is dropped and made again.
struct ChangedWhilePacked {};

class Packer {
public:
    Packer(AppContext& ctx, BackupFile& file) : m_ctx(ctx), m_file(file)
    {
        m_zip.setProgressHandler(progressHandler(ctx, m_zip, file.destPath));
    }

    // A file that changes while it is packed gives an archive of no version at all: it is packed again, and a file
    // that keeps changing fails, as a plain copy does.
    void write(const std::function<void()>& historize)
    {
        m_ctx.run.stopAfterThisFile = false;
        m_ctx.run.abortThisCopy = false;
        for (int attempt = 1;; ++attempt) {
            try {
                packOnce(historize);
                return;
            } catch (const ChangedWhilePacked&) {
                if (attempt == ChangingSourceAttempts)
                    throw QvError(SourceChangedWhileCopied, u"The file changed while it was being packed"_s);
            }
        }
    }

private:
    void packOnce(const std::function<void()>& historize)
    {
        const QString source = m_file.sourcePath();
        m_packed = source;
        m_zip.reset();
        // A comma in the folder part is packed from a temporary copy, as archives made elsewhere expect.
        if (QFileInfo(source).path().contains(u','))
            m_packed = temporaryCopy(m_ctx.run.copyOpenFiles);
        if (isFileLocked(m_packed)) {
            if (!m_ctx.run.copyOpenFiles)
                throw FileInUseError(u"File is already in use!"_s, QvErr::FileInUse);
            m_packed = temporaryCopy(true);
        }
        askPasswordWhenMissing();
        addPackedFile();
        retryWhenNothingWasRead(source);

        try {
            saveTo(m_file.destPath, historize);
        } catch (const RunCancelledError&) {
            throw;
        } catch (const DiskFullError&) {
            throw;
        } catch (const QvError& error) {
            if (error.number() == ZipComponent::Aborted)
                throw;
            if (error.number() != ZipComponent::SaveFailed) {
                if (largerThanFreeSpace())
                    throw DiskFullError(error.description());
                throw;
            }
            packThroughTemporaryFiles(historize);
        }
    }

    // Opens the file to pack and adds it as the archive's one entry, read through that descriptor: a link or a special
    // file put at its name is never read, and a change while it is packed shows in its status. Throws QvError 8000
    // when it cannot be opened.
    void addPackedFile()
    {
        if (m_in.open(m_packed) != 0)
            throw QvError(QvErr::FailedStep, m_ctx.tr(u"Datei konnte nicht angesprochen werden."_s));
        m_zip.addFile(u"/proc/self/fd/"_s + QString::number(m_in.fd()), password(), encryptionKind());
        m_zip.setComment(PackedCopyMark::comment());
    }

    // Gives the complete archive the status the packed file had when it was opened (its times, mode, owner, ACL and
    // extended attributes), so that a later change is seen by the next run; throws ChangedWhilePacked when the file
    // has changed since.
    void finishArchive(const QString& archive) const
    {
        if (m_in.changedSinceOpen())
            throw ChangedWhilePacked();
        SourceFile written;
        if (written.open(archive) != 0)
            return;
        FileMetadata::copySecurity(m_in.fd(), m_in.status(), written.fd());
        FileMetadata::setTimes(written.fd(), {m_in.status().st_atim, m_in.status().st_mtim});
    }

    QString temporaryCopy(bool allowOpenFiles)
    {
        const QString temp = TempFiles::create();
        m_file.addTempFile(temp);
        copyToDestination(m_ctx, m_file.sourcePath(), temp, allowOpenFiles);
        return temp;
    }

    void askPasswordWhenMissing()
    {
        if (!m_file.encrypted)
            return;
        const QString& current = m_file.encryptionPassword;
        if (!current.isEmpty() && current.front() != QChar(0))
            return;
        if (m_ctx.ui.askEncryptionPassword() == 2) {
            // Without a window nobody was asked: the run says why it stops and where the password is set.
            showMessage(m_ctx, {.text = m_ctx.tr(u"Für verschlüsselte Elemente ist kein Passwort gespeichert; die "
                                                 u"Sicherung wurde angehalten. Legen Sie es im Programmfenster unter "
                                                 u"Extras > Optionen > Verschlüsselung fest."_s),
                                .buttons = vb::Critical});
            m_ctx.run.cancelRequested = true;
            throw RunCancelledError();
        }
        m_file.encryptionPassword = EncryptionPassword::read(m_ctx.registry);
        m_ctx.run.encryptionPassword = m_file.encryptionPassword;
    }

    QString password() const { return m_file.encrypted ? m_file.encryptionPassword : QString(); }
    int encryptionKind() const { return m_file.encrypted ? ZipComponent::Aes256 : ZipComponent::NoEncryption; }

    // The component read nothing from a file that is not empty: a lock taken after the first test.
    void retryWhenNothingWasRead(const QString& source)
    {
        if (m_zip.entrySize(1) != 0 || QFileInfo(source).size() == 0)
            return;
        if (!isFileLocked(source))
            throw QvError(QvErr::FailedStep, m_ctx.tr(u"Datei konnte nicht angesprochen werden."_s));
        if (!m_ctx.run.copyOpenFiles)
            throw FileInUseError(u"File is already in use!"_s, QvErr::FileInUse);
        m_packed = temporaryCopy(true);
        m_zip.reset();
        addPackedFile();
    }

    // Saves the archive over target; the archive's times and attributes are the packed file's.
    void saveTo(const QString& target, const std::function<void()>& historize)
    {
        m_zip.setEntryName(1, m_file.fileName());
        if (QFileInfo::exists(target))
            BackupFile::deleteReadOnly(target);
        m_zip.save(target, [&](const QString& tempPath) {
            finishArchive(tempPath);
            if (historize)
                historize();
        });
    }

    // A save that failed for another reason than space: once more from a temporary copy of the source,
    // through a temporary archive that is then copied into place.
    void packThroughTemporaryFiles(const std::function<void()>& historize)
    {
        m_packed = temporaryCopy(m_ctx.run.copyOpenFiles);
        m_zip.reset();
        addPackedFile();
        m_zip.setEntryName(1, m_file.fileName());
        const QString archive = TempFiles::create();
        m_file.addTempFile(archive);
        m_zip.save(archive, [&](const QString& tempPath) { finishArchive(tempPath); });
        copyToDestination(m_ctx, archive, m_file.destPath, m_ctx.run.copyOpenFiles, historize);
    }

    // Whether the archive is larger than the free space at its destination: a save that failed so counts as a
    // full disk, so that the walk can free up space. A space or size that cannot be read answers no.
    bool largerThanFreeSpace() const
    {
        try {
            const double free = freeDiskSpace(QFileInfo(m_file.destPath).absolutePath());
            return double(m_zip.entrySize(1)) > free;
        } catch (const QvError&) {
            return false;
        }
    }

    AppContext& m_ctx;
    BackupFile& m_file;
    ZipComponent m_zip;
    QString m_packed; // the file that is packed: the source or a temporary copy of it
    SourceFile m_in;  // m_packed, open while it is packed
};
} // namespace

void writePackedCopy(AppContext& ctx, BackupFile& file, const std::function<void()>& historize)
{
    Packer(ctx, file).write(historize);
}
