#include "engine/PackedCopy.h"

#include "engine/AppContext.h"
#include "engine/BackupFile.h"
#include "engine/DestinationCopy.h"
#include "engine/ShowMessage.h"
#include "engine/ZipComponent.h"
#include "platform/FileLocks.h"
#include "platform/FreeSpace.h"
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

class Packer {
public:
    Packer(AppContext& ctx, BackupFile& file) : m_ctx(ctx), m_file(file)
    {
        m_zip.setProgressHandler(progressHandler(ctx, m_zip, file.destPath));
    }

    void write(const std::function<void()>& historize)
    {
        const QString source = m_file.sourcePath();
        m_ctx.run.stopAfterThisFile = false;
        m_ctx.run.abortThisCopy = false;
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
        m_zip.addFile(u'"' + m_packed + u'"', password(), encryptionKind());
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

private:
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
        m_zip.addFile(m_packed, password(), encryptionKind());
    }

    // Saves the archive over target; the archive's times and attributes are the packed file's.
    void saveTo(const QString& target, const std::function<void()>& historize)
    {
        m_zip.setEntryName(1, m_file.fileName());
        if (QFileInfo::exists(target))
            BackupFile::deleteReadOnly(target);
        m_zip.save(target, [&](const QString& tempPath) {
            BackupFile::copyFileAttributes(m_packed, tempPath);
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
        m_zip.addFile(m_packed, password(), encryptionKind());
        m_zip.setEntryName(1, m_file.fileName());
        const QString archive = TempFiles::create();
        m_file.addTempFile(archive);
        m_zip.save(archive, [&](const QString& tempPath) { BackupFile::copyFileAttributes(m_packed, tempPath); });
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
};
} // namespace

void writePackedCopy(AppContext& ctx, BackupFile& file, const std::function<void()>& historize)
{
    Packer(ctx, file).write(historize);
}
