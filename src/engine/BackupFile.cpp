#include "engine/BackupFile.h"

#include "engine/AppContext.h"
#include "engine/ArchiveState.h"
#include "engine/ChangeDetection.h"
#include "engine/DestinationCopy.h"
#include "engine/HistorizedVersions.h"
#include "engine/PackedCopy.h"
#include "engine/PackedCopyMark.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "engine/VerifyList.h"
#include "engine/ZipComponent.h"
#include "platform/FileHash.h"
#include "platform/FileMetadata.h"
#include "platform/ProcessHardening.h"
#include "util/EventYield.h"
#include "util/Md5Hash.h"
#include "util/QvError.h"
#include "util/TextCodec.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
constexpr int FlagVersioned = 2;
constexpr int FlagEncrypted = 4;
constexpr int FlagZipped = 8;
constexpr int FlagRemote = 16;

void appendField(QString& text, const QString& field)
{
    const auto length = static_cast<quint32>(field.size());
    for (int shift = 0; shift < 32; shift += 8)
        text += TextCodec::windows1252Char(static_cast<unsigned char>((length >> shift) & 0xFF));
    text += field;
}

// Reads one length-prefixed field at pos and advances pos. Throws QvError 8000 when the text is cut.
QString takeField(const QString& text, qsizetype& pos)
{
    const auto malformed = [] { return QvError(QvErr::FailedStep, u"Malformed file object text"_s); };
    if (pos + 4 > text.size())
        throw malformed();
    quint32 length = 0;
    for (int i = 0; i < 4; ++i) {
        const int byte = TextCodec::windows1252Byte(text[pos + i]);
        if (byte < 0)
            throw malformed();
        length |= static_cast<quint32>(byte) << (8 * i);
    }
    pos += 4;
    if (length > static_cast<quint32>(text.size() - pos))
        throw malformed();
    const QString field = text.mid(pos, length);
    pos += length;
    return field;
}
} // namespace

QString BackupFile::toText() const
{
    const int flags = (versionedCopy ? FlagVersioned : 0) | (encrypted ? FlagEncrypted : 0) |
                      (zipped ? FlagZipped : 0) | (remoteBackup ? FlagRemote : 0);
    QString text(1, QChar(flags));
    appendField(text, m_sourcePath);
    appendField(text, destPath);
    appendField(text, encryptionPassword);
    appendField(text, tapeLocation);
    return text;
}

void BackupFile::fromText(const QString& text)
{
    if (text.isEmpty())
        throw QvError(QvErr::FailedStep, u"Malformed file object text"_s);
    const int flags = text[0].unicode();
    qsizetype pos = 1;
    const QString source = takeField(text, pos);
    const QString dest = takeField(text, pos);
    const QString password = takeField(text, pos);
    const QString tape = takeField(text, pos);
    versionedCopy = flags & FlagVersioned;
    encrypted = flags & FlagEncrypted;
    zipped = flags & FlagZipped;
    remoteBackup = flags & FlagRemote;
    setSourcePath(source);
    destPath = dest;
    encryptionPassword = password;
    tapeLocation = tape;
}

void BackupFile::setSourcePath(const QString& path)
{
    m_sourcePath = path;
    m_fileName = path.mid(path.lastIndexOf(u'/') + 1);
}

bool BackupFile::backUp(AppContext& ctx, bool addToSavedList)
{
    RunState& run = ctx.run;
    try {
        const bool tape = isTapeDestination(destPath);
        const bool versioned = versionedCopy || (!tape && mustBeHistorizedGlobally(run, m_fileName));
        // A file named ".zip" is packed too: "a.txt" and "a.txt.zip" never share "a.txt.zip" in the backup.
        const bool packed = encrypted || zipped;
        const bool historize = versioned && !tape && !localFileIsEqual(m_sourcePath, destPath, packed, copyTimes);

        // Tapes and the remote area are written by their own layers.
        if (tape)
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"Sicherungen auf Band sind in dieser Version noch nicht verfügbar."_s));
        if (remoteBackup || isRemoteBackupPath(destPath))
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"Sicherungen auf den FTP-Server sind in dieser Version noch nicht verfügbar."_s));

        // The old copy is historized only once the new one is complete, just before it takes its place.
        std::function<void()> historizeOld;
        if (historize)
            historizeOld = [&] { historizeFile(ctx, destPath); };
        if (packed) {
            writePackedCopy(ctx, *this, historizeOld);
            if (!run.keepArchiveBit)
                ArchiveState::clear(ctx, m_sourcePath);
        } else {
            copyToDestination(ctx, m_sourcePath, destPath, run.copyOpenFiles, historizeOld, !run.keepArchiveBit);
        }

        if (run.stopAfterThisFile)
            run.cancelRequested = true;
        if (run.verifyRun && addToSavedList && run.verifyList)
            run.verifyList->append(*this);
        deleteTempFiles();
        return false;
    } catch (const QvError& error) {
        deleteTempFiles();
        if (run.stopAfterThisFile)
            run.cancelRequested = true;
        if (error.number() == ZipComponent::Aborted)
            throw RunCancelledError(QString());
        throw;
    }
}

namespace {
// The digest of a file; a file that cannot be read is a problem of its own, named with the read error.
QByteArray digestOf(const QString& path, QString& problem)
{
    try {
        return FileHash(&FileHash::openForReading, [] { EventYield::yieldIfDue(); }).digestOf(path);
    } catch (const QvError& error) {
        problem = error.description() + u": "_s + path;
        return {};
    }
}

// The digest of what the packed copy's one entry unpacks to, hashed as it is read: nothing is written, so an
// entry that declares or unpacks to far more than the disk holds cannot fill it. Throws what
// ZipComponent::readEntry throws.
QByteArray entryDigestOf(ZipComponent& zip, const QString& password)
{
    Md5Hash::Stream digest;
    zip.readEntry(1, password, [&digest](const char* data, qint64 size) {
        digest.add(data, size);
        EventYield::yieldIfDue();
    });
    return digest.digest();
}
} // namespace

void BackupFile::checkFile(AppContext& ctx, const FileCheckOptions& options)
{
    const bool fromMainWindow = options.fromMainWindow;
    RunState& run = ctx.run;
    ctx.ui.setStatusText(fromMainWindow ? destPath : ctx.tr(u"Überprüfen: %1"_s, {destPath}));
    EventYield::yieldIfDue();

    QString problem;
    if (isTapeDestination(destPath) || remoteBackup || isRemoteBackupPath(destPath))
        throw QvError(QvErr::FailedStep,
                      ctx.tr(u"Dieses Ziel wird in dieser Version noch nicht unterstützt: %1"_s, {destPath}));
    if (!QFileInfo::exists(destPath))
        problem = ctx.tr(u"Datei fehlt: [newline]%1"_s, {destPath});

    if (problem.isEmpty() && (fromMainWindow || run.runMode == RunMode::FullCheck)) {
        ZipComponent zip;
        bool packedCopy = false;
        // Only an item that packs has packed copies: in a plain item a ".zip" is the copy of a ".zip" file.
        if ((zipped || encrypted) && destPath.endsWith(u".zip"_s, Qt::CaseInsensitive)) {
            try {
                zip.open(destPath);
                packedCopy = zip.entryCount() == 1 && PackedCopyMark::namesMatch(zip.entryName(1), m_fileName);
            } catch (const QvError&) {
                packedCopy = false; // not a readable archive: compared as it is
            }
        }
        QByteArray copyDigest;
        if (packedCopy) {
            QString password = encryptionPassword;
            if (password.isEmpty() && zip.entryEncrypted(1)) {
                if (fromMainWindow)
                    throw QvError(QvErr::PasswordMissing, u"Password is missing for file "_s + destPath);
                const FilePasswordAnswer answer = ctx.ui.askFilePassword(
                    destPath, ctx.tr(u"Für Dateien, die ein Passwort benötigen, bitte geben Sie dieses an:"_s));
                if (answer.cancel) {
                    run.cancelRequested = true;
                    throw RunCancelledError();
                }
                if (!answer.password.isEmpty())
                    ProcessHardening::protectSecretsInMemory();
                password = encryptionPassword = answer.password;
            }
            try {
                copyDigest = entryDigestOf(zip, password);
            } catch (const QvError& error) {
                // A damaged entry is named with its copy, as an unreadable file is.
                problem =
                    error.number() == ZipComponent::WrongPassword
                        ? ctx.tr(u"Das angegebene Passwort ist für diese Datei ungültig: [newline]%1"_s, {destPath})
                        : error.description() + u": "_s + destPath;
            }
        }
        if (problem.isEmpty()) {
            const QByteArray sourceDigest = digestOf(m_sourcePath, problem);
            if (problem.isEmpty() && !packedCopy)
                copyDigest = digestOf(destPath, problem);
            if (problem.isEmpty() && sourceDigest != copyDigest)
                problem = ctx.tr(u"Datei ist unterschiedlich: [newline]%1"_s, {destPath});
        }
    }

    if (problem.isEmpty() || run.cancelRequested)
        return;
    if (options.throwError)
        throw QvError(QvErr::VerifyProblem, problem);
    RunMessage message;
    message.time = ctx.clock.now();
    message.text = problem;
    message.iconWord = u"attention"_s;
    message.backupFileObject = toText();
    ctx.ui.addRunMessage(message);
}

void BackupFile::deleteTempFile(const QString& tempFile)
{
    if (tempFile.isEmpty())
        return;
    deleteReadOnly(tempFile);
    QFile::remove(tempFile);
}

void BackupFile::deleteReadOnly(const QString& fileName)
{
    // Hidden files are hidden by their name here, which stays.
    FileMetadata::makeWritable(fileName);
}

void BackupFile::deleteTempFiles()
{
    for (const QString& file : std::as_const(m_tempFiles))
        deleteTempFile(file);
    m_tempFiles.clear();
}
