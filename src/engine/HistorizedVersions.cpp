#include "engine/HistorizedVersions.h"

#include "engine/PackedCopyMark.h"
#include "engine/RemoteBackupPath.h"
#include "engine/RunState.h"
#include "platform/ErrnoMap.h"
#include "platform/RenameNoReplace.h"
#include "util/DateFormats.h"
#include "util/Like.h"
#include "util/QvError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype StampLength = 19;   // "15.03.2024 14-30-05"; collision letters follow it
constexpr qsizetype NameMaxBytes = 255; // the longest file name the file systems take
// Room kept for "_" + stamp + collision letters in a shortened name, and the least of the stem kept there.
constexpr qsizetype StampRoomBytes = 64;
constexpr qsizetype LeastStemBytes = 32;
constexpr qsizetype DigestLength = 8; // hex digits of the whole name's digest in a shortened name

qsizetype utf8Size(const QString& text)
{
    return QFile::encodeName(text).size();
}

// The longest start of text that takes at most maxBytes in UTF-8, never cut inside a character.
QString utf8Start(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1)) : text.at(end).unicode();
        const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

// A file name cut in two: its stem, and its extension with the dot.
struct NameParts {
    QString stem;
    QString ext;
};

// What the versions of a file are named after when its own name leaves no room for the stamp: the start of its
// stem, "~" and a digest of the whole name (two long names with the same start stay apart), and its extension;
// an extension too long to keep is dropped. The same name always gives the same parts.
NameParts shortenedParts(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    NameParts parts{dot < 0 ? name : name.left(dot), dot < 0 ? QString() : name.mid(dot)};
    qsizetype room = NameMaxBytes - StampRoomBytes - utf8Size(parts.ext) - 1 - DigestLength;
    if (room < LeastStemBytes) {
        parts = {name, QString()};
        room = NameMaxBytes - StampRoomBytes - 1 - DigestLength;
    }
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    parts.stem = utf8Start(parts.stem, room) + u'~' + QString::fromLatin1(digest.left(DigestLength));
    return parts;
}

// The name a version of a copy called name is recognised by (the plain name of isHistorizedCopyName)
// when its own name was too long to take the stamp.
QString shortenedName(const QString& name)
{
    const NameParts parts = shortenedParts(name);
    return parts.stem + parts.ext;
}

// The name a copy called name gets as a version with text (stamp and letters) before its extension, shortened
// when the whole would not fit in a file name.
QString versionName(const QString& name, const QString& text)
{
    if (utf8Size(name) + utf8Size(text) <= NameMaxBytes)
        return insertBeforeExtension(name, text);
    const NameParts parts = shortenedParts(name);
    return parts.stem + text + parts.ext;
}

// A file's modification time as the program compares and writes it: local time, whole seconds.
QDateTime modifiedSeconds(const QFileInfo& info)
{
    return QDateTime::fromSecsSinceEpoch(info.lastModified().toSecsSinceEpoch());
}

// The short date format with "-" as its separator and single letters for day and month, so that
// "15-03-2024" and "5-3-2024" both read.
QString dashedDateFormat()
{
    QString format = DateFormats::shortDateFormat();
    format.replace(u'.', u'-').replace(u'/', u'-');
    // Only the numeric two-letter fields; "MMM" (a month name) stays as it is.
    static const QRegularExpression twoDigitDay(u"(?<!d)dd(?!d)"_s);
    static const QRegularExpression twoDigitMonth(u"(?<!M)MM(?!M)"_s);
    format.replace(twoDigitDay, u"d"_s).replace(twoDigitMonth, u"M"_s);
    return format;
}

// A stamp after the "-" to ":" and "." to "-" turns: the system's short date with "-" separators or an ISO
// date (2011-02-03), optionally followed by a blank and a time.
bool isStampDate(const QString& stamp)
{
    const QLocale locale = QLocale::system();
    const auto isDate = [&](const QString& datePart) {
        return locale.toDate(datePart, dashedDateFormat()).isValid() ||
               locale.toDate(datePart, u"yyyy-M-d"_s).isValid();
    };
    const auto isTime = [&](const QString& timePart) {
        for (const QString& format : {DateFormats::longTimeFormat(), u"H:mm:ss"_s, u"H:mm"_s})
            if (locale.toTime(timePart, format).isValid())
                return true;
        return false;
    };
    if (isDate(stamp))
        return true;
    // The date itself may hold blanks ("1 May 2023"): every blank is tried as the start of the time.
    for (qsizetype blank = stamp.indexOf(u' '); blank >= 0; blank = stamp.indexOf(u' ', blank + 1))
        if (isDate(stamp.left(blank)) && isTime(stamp.mid(blank + 1).trimmed()))
            return true;
    return false;
}

// The text after the last "_" of a stem read as a stamp: cut to the stamp's length, the time's "-" back to
// ":", the date's "." to "-".
bool stampPartIsDate(QString stamp)
{
    // Two-digit fields and a three-letter month give the longest stamp of the system's format (which stays the
    // same while the program runs: worked out once, not for every name looked at).
    static const qsizetype longestStamp =
        std::max<qsizetype>(StampLength, historizedStamp(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59))).size());
    stamp.truncate(longestStamp);
    // The time is the part after the last blank (a date may hold blanks of its own).
    const qsizetype blank = stamp.lastIndexOf(u' ');
    if (blank >= 0)
        stamp = stamp.left(blank) + stamp.mid(blank).replace(u'-', u':');
    stamp.replace(u'.', u'-');
    return !stamp.isEmpty() && isStampDate(stamp);
}

// A stamp in any of the numeric forms the locales write, whatever the locale is now: a date of three numbers
// with a four-digit year first or last ("15.03.2024", "3-15-2024", "2024-03-15"), then optionally a blank and a
// time with "-" or "." between its fields and an AM/PM marker ("14-30-05", "2-30-05 PM", "14.30.05"), then
// the collision letters. A copy made under another locale (or by an older version) is still a version.
bool isNumericStamp(const QString& stampWithLetters)
{
    static const QRegularExpression form(
        uR"(^(\d{1,4})[.\-](\d{1,2})[.\-](\d{1,4})(?: (\d{1,2})[.\-](\d{2})(?:[.\-](\d{2}))?(?: ?([AaPp])\.?[Mm]\.?)?)?[A-Z]*$)"_s);
    const QRegularExpressionMatch match = form.match(stampWithLetters);
    if (!match.hasMatch())
        return false;
    const auto number = [&](int field) { return match.captured(field).toInt(); };
    const bool yearFirst = match.capturedLength(1) == 4;
    const bool yearLast = match.capturedLength(3) == 4;
    const bool dateValid = (yearFirst && QDate(number(1), number(2), number(3)).isValid()) ||
                           (yearLast && (QDate(number(3), number(2), number(1)).isValid() ||
                                         QDate(number(3), number(1), number(2)).isValid()));
    if (!dateValid)
        return false;
    if (!match.hasCaptured(4))
        return true;
    const bool twelveHour = match.hasCaptured(7);
    const int hour = number(4);
    const bool hourValid = twelveHour ? hour >= 1 && hour <= 12 : hour <= 23;
    return hourValid && number(5) <= 59 && (!match.hasCaptured(6) || number(6) <= 59);
}

// A stamp that carries collision letters and is shorter than StampLength (a date alone) keeps its letters
// after the cut: those letters are dropped for a second reading.
bool stampIsDate(const QString& stampWithLetters)
{
    if (isNumericStamp(stampWithLetters) || stampPartIsDate(stampWithLetters))
        return true;
    qsizetype end = stampWithLetters.size();
    while (end > 0 && stampWithLetters.at(end - 1) >= u'A' && stampWithLetters.at(end - 1) <= u'Z')
        --end;
    return end < stampWithLetters.size() && stampPartIsDate(stampWithLetters.left(end));
}

// Recognition for one split of the name into stem and extension. plainName is set whenever the stem has a "_".
bool isHistorizedSplit(const QString& stem, const QString& ext, QString* plainName)
{
    const qsizetype k = stem.lastIndexOf(u'_');
    if (k < 0)
        return false;
    if (plainName)
        *plainName = stem.left(k) + ext;
    return stampIsDate(stem.mid(k + 1));
}
} // namespace

QString insertBeforeExtension(const QString& fileName, const QString& text)
{
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName.at(i);
        if (c == u'/')
            break;
        if (c == u'.')
            return fileName.left(i) + text + fileName.mid(i);
    }
    return fileName + text;
}

QString historizedStamp(const QDateTime& modified)
{
    QString stamp = DateFormats::fileNameDate(modified);
    for (const QChar c : u"\\/*?\"<>|:")
        stamp.replace(c, u'-');
    return stamp;
}

// The disc destination of a later writer needs no historizing either; its check will use ctx.
void historizeFile(AppContext& /*ctx*/, const QString& destPath)
{
    if (isRemoteBackupPath(destPath))
        return; // the copy's time is not read from the server: no historized copies there
    const QFileInfo copy(destPath);
    // No older copy to keep. A symbolic link is no copy of ours either: kept as a version, it would restore
    // whatever it points to.
    if (copy.isSymLink() || !copy.isFile())
        return;
    // The letters go before the extension of the copy's own name, so a name without extension gets them at
    // its end (Makefile_<stamp>A), never inside the stamp's dots.
    const QString stampText = u'_' + historizedStamp(modifiedSeconds(copy));
    const qsizetype slash = destPath.lastIndexOf(u'/');
    const QString folder = destPath.left(slash + 1);
    const QString name = destPath.mid(slash + 1);
    QString fixedLetters;
    int letter = 0; // 0: none yet, 1..26: A..Z
    for (;;) {
        QString letters = fixedLetters;
        if (letter > 0)
            letters += QChar(u'A' + letter - 1);
        const int err = renameNoReplace(destPath, folder + versionName(name, stampText + letters));
        if (err == 0)
            return;
        if (err != EEXIST)
            throw QvError(QvErr::FailedStep, u"Fehler bei der Versionierung von "_s + destPath);
        if (letter == 26) {
            fixedLetters += u'Z';
            letter = 1;
        } else {
            ++letter;
        }
    }
}

QStringList alwaysHistorizedTypesFromSetting(const QString& ftVersioning)
{
    QString patterns = ftVersioning;
    patterns.remove(u' ');
    return patterns.split(u';');
}

bool mustBeHistorizedGlobally(const RunState& run, const QString& fileName)
{
    for (const QString& pattern : run.alwaysHistorizedTypes) {
        const std::optional<Like> like = Like::compile(pattern, Qt::CaseInsensitive);
        if (like && like->matches(fileName))
            return true;
    }
    return false;
}

bool isHistorizedCopyName(const QString& path, QString* plainName)
{
    if (plainName)
        plainName->clear();
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return false;
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const QString stem = dot < 0 ? name : name.left(dot);
    if (isHistorizedSplit(stem, ext, plainName))
        return true;
    // A name without extension was historized as name_15.03.2024 14-30-05: its last dot lies inside the stamp.
    QString plainWithoutExt;
    if (!ext.isEmpty() && isHistorizedSplit(name, QString(), &plainWithoutExt)) {
        if (plainName)
            *plainName = plainWithoutExt;
        return true;
    }
    return false;
}

QString versionAtDate(const QString& filePath, const QDateTime& date)
{
    const qsizetype slash = filePath.lastIndexOf(u'/');
    const QString folder = filePath.left(slash + 1);
    const QString name = filePath.mid(slash + 1);
    QString twin;
    if (!name.endsWith(u".zip"_s, Qt::CaseInsensitive))
        twin = name + u".zip"_s;
    else if (!isRemoteBackupPath(filePath))
        twin = name.chopped(4);

    const QFileInfo self(filePath);
    if (!self.isFile())
        ErrnoMap::throwSystemError(ENOENT);

    // Among copies with the same time the first one met stays: the file itself, its twin, then the
    // historized copies in name order.
    QString bestName;
    QDateTime bestTime;
    const auto consider = [&](const QString& candidate, const QFileInfo& info) {
        const QDateTime time = modifiedSeconds(info);
        if (time <= date && (bestName.isEmpty() || time > bestTime)) {
            bestName = candidate;
            bestTime = time;
        }
    };
    consider(name, self);
    // The twin and its versions are versions of this file only where the ".zip" of the two is the packed copy of the
    // other: a user's own "x.zip" beside "x" is a file of its own.
    const bool nameIsZip = name.endsWith(u".zip"_s, Qt::CaseInsensitive);
    const bool packedPair = !twin.isEmpty() && nameIsZip && PackedCopyMark::isPackedCopyOf(filePath, twin);
    const auto isTwinVersion = [&](const QString& candidate) {
        return nameIsZip ? packedPair : PackedCopyMark::isPackedCopyOf(folder + candidate, name);
    };
    if (!twin.isEmpty()) {
        const QFileInfo twinInfo(folder + twin);
        if (twinInfo.isFile() && isTwinVersion(twin))
            consider(twin, twinInfo);
    }
    // Versions of a long name are named after its shortened form.
    const QStringList versionsOf{name.toLower(), shortenedName(name).toLower()};
    const QStringList versionsOfTwin =
        twin.isEmpty() ? QStringList() : QStringList{twin.toLower(), shortenedName(twin).toLower()};
    const QDir dir(folder.isEmpty() ? u"."_s : folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        QString plain;
        if (!isHistorizedCopyName(u'/' + entry, &plain))
            continue;
        const QString lowerPlain = plain.toLower();
        if (versionsOf.contains(lowerPlain) || (versionsOfTwin.contains(lowerPlain) && isTwinVersion(entry)))
            consider(entry, QFileInfo(dir.filePath(entry)));
    }
    return bestName.isEmpty() ? QString() : folder + bestName;
}
