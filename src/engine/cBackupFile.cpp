/*
 * Turns one backup item into a length-prefixed text form and back, copies the file to its
 * destination, and checks a copy against its source by MD5 digest. BackItUp works out from the
 * item's flags and the run state whether the copy is packed and whether the old copy is
 * historized. It hands the historizing step to writePackedCopy or QS_FileCopy as a deferred
 * callback. Temporary files registered with addTempFile are deleted whether the backup returns or
 * throws. CheckFile either throws its problem or adds it as a run message carrying the item's text
 * form, which SetObjectFromString reads back. The RunState in the AppContext is shared by both:
 * stopAfterThisFile becomes CancelRequested, and verifyList collects items for a later check.
 */
#include "engine/cBackupFile.h"

#include "engine/ChangeDetection.h"
#include "engine/HistorizedVersions.h"
#include "engine/PackedCopy.h"
#include "engine/QS_FileCopy.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "engine/VerifyList.h"
#include "engine/ZipComponent.h"
#include "platform/ArchiveBit.h"
#include "platform/FileHash.h"
#include "platform/FileMetadata.h"
#include "platform/ProcessHardening.h"
#include "engine/AppContext.h"
#include "util/EventYield.h"
#include "util/QvError.h"
#include "util/TextCodec.h"
#include "util/cCreateMD5Hash.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Bit values of the flags character; SetObjectFromString tests the same bits, so changing one
// changes how texts already stored read back.
constexpr int FlagVersioniert = 2;
constexpr int FlagEncrypted = 4;
constexpr int FlagZipped = 8;
constexpr int FlagRemote = 16;

// Writes the length least significant byte first, each byte as one character through
// windows1252Char, then the field itself; e.g. a 300-character field (0x012C) is preceded by the
// bytes 0x2C, 0x01, 0, 0.
void appendField(QString& text, const QString& field)
{
    // The length counts UTF-16 units, the same unit takeField passes to mid.
    const auto length = static_cast<quint32>(field.size());
    for (int shift = 0; shift < 32; shift += 8)
        text += TextCodec::windows1252Char(static_cast<unsigned char>((length >> shift) & 0xFF));
    text += field;
}

// Reads one length-prefixed field at pos and advances pos. Throws QvError 8000 when the text is cut.
QString takeField(const QString& text, qsizetype& pos)
{
    // One lazily built error serves every malformed case below.
    const auto malformed = [] { return QvError(QvErr::FailedStep, u"Malformed file object text"_s); };
    // Four characters must remain for the length prefix.
    if (pos + 4 > text.size())
        throw malformed();
    quint32 length = 0;
    for (int i = 0; i < 4; ++i) {
        // A character that maps to no byte cannot have come from appendField.
        const int byte = TextCodec::windows1252Byte(text[pos + i]);
        if (byte < 0)
            throw malformed();
        // Rebuilds the length least significant byte first, the order appendField wrote it in.
        length |= static_cast<quint32>(byte) << (8 * i);
    }
    pos += 4;
    // pos + 4 <= size was checked, so size - pos is not negative; comparing with the remaining
    // count avoids adding a large length to pos.
    if (length > static_cast<quint32>(text.size() - pos))
        throw malformed();
    const QString field = text.mid(pos, length);
    pos += length;
    return field;
}
} // namespace

QString cBackupFile::GetObjectAsString() const
{
    // E.g. Versioniert and Zipped set give 2 | 8 = 10; the highest possible value is 30, which
    // fits in one character.
    const int flags = (Versioniert ? FlagVersioniert : 0) | (Encrypted ? FlagEncrypted : 0) |
                      (Zipped ? FlagZipped : 0) | (RemoteBackupFTP ? FlagRemote : 0);
    QString text(1, QChar(flags));
    appendField(text, m_sourcePath);
    appendField(text, DestPath);
    appendField(text, CryptionPassword);
    appendField(text, TapeLocation);
    return text;
}

void cBackupFile::SetObjectFromString(const QString& text)
{
    // Even the flags character is missing.
    if (text.isEmpty())
        throw QvError(QvErr::FailedStep, u"Malformed file object text"_s);
    // Bits other than the four flag values are ignored.
    const int flags = text[0].unicode();
    qsizetype pos = 1;
    // All four fields are read into locals before any member is assigned, so a throw from
    // takeField leaves the object as it was; characters after the fourth field are ignored.
    const QString source = takeField(text, pos);
    const QString dest = takeField(text, pos);
    const QString password = takeField(text, pos);
    const QString tape = takeField(text, pos);
    Versioniert = flags & FlagVersioniert;
    Encrypted = flags & FlagEncrypted;
    Zipped = flags & FlagZipped;
    RemoteBackupFTP = flags & FlagRemote;
    // Goes through setSourcePath so that m_fileName follows the new path.
    setSourcePath(source);
    DestPath = dest;
    CryptionPassword = password;
    TapeLocation = tape;
}

void cBackupFile::setSourcePath(const QString& path)
{
    m_sourcePath = path;
    // lastIndexOf gives -1 when there is no '/', so the whole path becomes the name; "/data/a.txt"
    // gives "a.txt", and a path ending in '/' gives an empty name.
    m_fileName = path.mid(path.lastIndexOf(u'/') + 1);
}

bool cBackupFile::BackItUp(AppContext& ctx, bool p_blnWriteFileToSavedList)
{
    RunState& run = ctx.run;
    try {
        const bool tape = isTapeDestination(DestPath);
        // A tape destination is versioned only by the item's own flag, never by the global
        // historize rule.
        const bool versioned = Versioniert || (!tape && fctMustBeHistorizisedGlobally(run, m_fileName));
        // A source that is already a .zip is packed only when it must be encrypted; e.g.
        // "Report.ZIP" with Zipped set but not Encrypted is copied plain.
        const bool packed = m_fileName.toLower().endsWith(u".zip"_s) ? Encrypted : (Encrypted || Zipped);
        // Historizing is needed only when the destination differs from the source as
        // fctLocalFileIstGleich judges it, told whether the copy is packed.
        const bool historize = versioned && !tape && !fctLocalFileIstGleich(m_sourcePath, DestPath, packed);

        // Tapes and the remote area are written by their own layers.
        if (tape)
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"Sicherungen auf Band sind in dieser Version noch nicht verfügbar."_s));
        if (RemoteBackupFTP || isRemoteBackupPath(DestPath))
            throw QvError(QvErr::FailedStep,
                          ctx.tr(u"Sicherungen auf den FTP-Server sind in dieser Version noch nicht verfügbar."_s));

        // The old copy is historized only once the new one is complete, just before it takes its place.
        std::function<void()> historizeOld;
        // Left empty when nothing is historized; the lambda captures ctx and this by reference, so
        // it may only run during this call.
        if (historize)
            historizeOld = [&] { subHistorisizeFile(ctx, DestPath); };
        if (packed) {
            writePackedCopy(ctx, *this, historizeOld);
            // For a packed copy the archive bit is cleared here, after writePackedCopy returned;
            // the plain copy gets the same rule as QS_FileCopy's last argument.
            if (!run.KeepArchiveBit)
                ArchiveBit::clear(m_sourcePath);
        } else {
            QS_FileCopy(ctx, m_sourcePath, DestPath, run.CopyOpenFiles, historizeOld, !run.KeepArchiveBit);
        }

        // The stop after this file is turned into a cancel on success here and on error below.
        if (run.stopAfterThisFile)
            run.CancelRequested = true;
        // The item is kept for verification only in a verify run, when the caller asks for it and
        // a list exists.
        if (run.VerifyRun && p_blnWriteFileToSavedList && run.verifyList)
            run.verifyList->append(*this);
        deleteTempFiles();
        return false;
    } catch (const QvError& error) {
        // Temporary files go before the error leaves, so they are never left behind.
        deleteTempFiles();
        if (run.stopAfterThisFile)
            run.CancelRequested = true;
        // An aborted zip operation becomes a cancellation without text; every other QvError is
        // rethrown unchanged.
        if (error.number() == ZipComponent::Aborted)
            throw RunCancelledError(QString());
        throw;
    }
}

namespace {
// Whether an archive's one entry is the packed copy of the source: the names are equal without regard to case,
// a "?" in the source's name standing for any character.
bool isEntryOfSource(const QString& entryName, const QString& sourceName)
{
    // Equal lengths mean each "?" stands for exactly one character; "a?c.txt" matches "ABC.TXT"
    // but not "ab.txt".
    if (entryName.size() != sourceName.size())
        return false;
    for (qsizetype i = 0; i < entryName.size(); ++i)
        if (sourceName[i] != u'?' && entryName[i].toCaseFolded() != sourceName[i].toCaseFolded())
            return false;
    return true;
}

// The digest of a file; a file that cannot be read is a problem of its own, named with the read error.
QByteArray digestOf(const QString& path, QString& problem)
{
    try {
        // The yield callback lets pending events run while a large file is read.
        return FileHash(&FileHash::openForReading, [] { EventYield::yieldIfDue(); }).digestOf(path);
    } catch (const QvError& error) {
        problem = error.description() + u": "_s + path;
        // The empty digest must not be compared: callers check problem first.
        return {};
    }
}

// The digest of what the packed copy's one entry unpacks to, hashed as it is read: nothing is written, so an
// entry that declares or unpacks to far more than the disk holds cannot fill it. Throws what
// ZipComponent::readEntry throws.
QByteArray entryDigestOf(ZipComponent& zip, const QString& password)
{
    // Entry number 1 is the single entry that isEntryOfSource accepted in CheckFile.
    cCreateMD5Hash::Stream digest;
    zip.readEntry(1, password, [&digest](const char* data, qint64 size) {
        digest.add(data, size);
        EventYield::yieldIfDue();
    });
    return digest.digest();
}
} // namespace

void cBackupFile::CheckFile(AppContext& ctx, bool p_blnFireError, bool p_blnFromFrmMain)
{
    RunState& run = ctx.run;
    // Called after a backup, the status shows the path only; the check run adds its "Überprüfen"
    // prefix.
    ctx.ui.setStatusText(p_blnFromFrmMain ? DestPath : ctx.tr(u"Überprüfen: %1"_s, {DestPath}));
    EventYield::yieldIfDue();

    QString problem;
    if (isTapeDestination(DestPath) || RemoteBackupFTP || isRemoteBackupPath(DestPath))
        throw QvError(QvErr::FailedStep,
                      ctx.tr(u"Dieses Ziel wird in dieser Version noch nicht unterstützt: %1"_s, {DestPath}));
    if (!QFileInfo::exists(DestPath))
        problem = ctx.tr(u"Datei fehlt: [newline]%1"_s, {DestPath});

    // Content is compared only after a backup or in RunMode 1; otherwise only existence is
    // checked.
    if (problem.isEmpty() && (p_blnFromFrmMain || run.RunMode == 1)) {
        ZipComponent zip;
        bool packedCopy = false;
        // Only a destination ending in ".zip" is opened as an archive, and it counts as a packed
        // copy only with exactly one entry named like the source.
        if (DestPath.endsWith(u".zip"_s, Qt::CaseInsensitive)) {
            try {
                zip.open(DestPath);
                packedCopy = zip.entryCount() == 1 && isEntryOfSource(zip.entryName(1), m_fileName);
            } catch (const QvError&) {
                packedCopy = false; // not a readable archive: compared as it is
            }
        }
        QByteArray copyDigest;
        if (packedCopy) {
            QString password = CryptionPassword;
            // The password is asked for only when none is stored and the entry is encrypted.
            if (password.isEmpty() && zip.entryEncrypted(1)) {
                if (p_blnFromFrmMain)
                    throw QvError(QvErr::PasswordMissing, u"Password is missing for file "_s + DestPath);
                const FilePasswordAnswer answer = ctx.ui.askFilePassword(
                    DestPath, ctx.tr(u"Für Dateien, die ein Passwort benötigen, bitte geben Sie dieses an:"_s));
                // CancelRequested is set before the throw so that the rest of the run stops too.
                if (answer.cancel) {
                    run.CancelRequested = true;
                    throw RunCancelledError();
                }
                // Memory protection is switched on before a non-empty entered password is kept.
                if (!answer.password.isEmpty())
                    ProcessHardening::protectSecretsInMemory();
                // The entered password is kept on the item, so the digest below and the item's
                // text form both use it.
                password = CryptionPassword = answer.password;
            }
            try {
                copyDigest = entryDigestOf(zip, password);
            } catch (const QvError& error) {
                // A damaged entry is named with its copy, as an unreadable file is.
                problem =
                    error.number() == ZipComponent::WrongPassword
                        ? ctx.tr(u"Das angegebene Passwort ist für diese Datei ungültig: [newline]%1"_s, {DestPath})
                        : error.description() + u": "_s + DestPath;
            }
        }
        if (problem.isEmpty()) {
            // The source is hashed first; when it cannot be read, the copy is not hashed at all.
            const QByteArray sourceDigest = digestOf(m_sourcePath, problem);
            if (problem.isEmpty() && !packedCopy)
                copyDigest = digestOf(DestPath, problem);
            if (problem.isEmpty() && sourceDigest != copyDigest)
                problem = ctx.tr(u"Datei ist unterschiedlich: [newline]%1"_s, {DestPath});
        }
    }

    // Nothing is reported once the run is being cancelled, even when a problem was found.
    if (problem.isEmpty() || run.CancelRequested)
        return;
    if (p_blnFireError)
        throw QvError(QvErr::VerifyProblem, problem);
    RunMessage message;
    message.time = ctx.clock.now();
    message.text = problem;
    message.iconWord = u"attention"_s;
    // The message carries the item's text form, so the item can be rebuilt from it with
    // SetObjectFromString.
    message.backupFileObject = GetObjectAsString();
    ctx.ui.addRunMessage(message);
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
    QFile::remove(p_sTempFile);
}

void cBackupFile::subDeleteReadOnly(const QString& p_sFileName)
{
    // Hidden files are hidden by their name here, which stays.
    FileMetadata::makeWritable(p_sFileName);
}

void cBackupFile::deleteTempFiles()
{
    // std::as_const keeps the loop from detaching the list; clearing afterwards means a second
    // call deletes nothing again.
    for (const QString& file : std::as_const(m_tempFiles))
        DeleteTempFile(file);
    m_tempFiles.clear();
}
