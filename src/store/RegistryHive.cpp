/*
 * Keeps registry hives in .reg-style text files. RegistryHiveFile owns one file: it parses it into
 * a map of keys by lookup name, re-reads it when its stamp changes, and takes a lock file before a
 * change. Inside a batch that lock is held from the first change until commitBatch or
 * abandonBatch. RegistryHive stacks an optional overlay file over the main file: reads try the
 * overlay first, and writes go to the main file when it can be written, else to the overlay.
 * Between beginBatch and a commit or abandon, changes stay in memory under the lock.
 */
#include "store/RegistryHive.h"

#include "platform/AccessCheck.h"
#include "platform/ErrnoMap.h"
#include "platform/LockFile.h"
#include "platform/SourceFile.h"
#include "platform/StaleFiles.h"
#include "platform/WholeFile.h"
#include "util/ErrorNumbers.h"
#include "util/QvError.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {
// The same limit guards reading and writing, so a file this code writes can always be read back.
constexpr qint64 maxHiveBytes = 64 * 1024 * 1024; // a larger file is not a settings file of ours

// The folder of a hive, made 0700 when missing (its parents as ordinary folders); one that cannot be made is
// reported by the write that needs it.
void makePrivateFolder(const QString& folder)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // mkdir fails when a parent is missing; only then are the parents made and the folder tried
    // again.
    if (QFileInfo(folder).exists() || QDir().mkdir(folder, ownerOnly))
        return;
    // The parents get default permissions; only the hive's own folder is made owner-only.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir().mkdir(folder, ownerOnly);
}

QString systemText(int error)
{
    return ErrnoMap::systemError(error).description();
}

QByteArray utf16le(const QString& text)
{
    // WriteBom is not set, so the bytes carry no byte order mark.
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}

// Every code unit as it is (a byte order mark too); an odd last byte is dropped.
QString fromUtf16le(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf16LE,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Five bytes decode as two code units; the fifth is dropped.
    return decoder.decode(bytes.left(bytes.size() & ~qsizetype(1)));
}

// "name" with \\ and \" escapes; pos is at the opening quote and ends after the closing one.
std::optional<QString> readQuoted(const QString& line, qsizetype& pos)
{
    if (pos >= line.size() || line[pos] != u'"')
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        // A backslash takes the next character literally, whatever it is; a backslash that ends
        // the line is kept as text.
        if (c == u'\\' && pos + 1 < line.size()) {
            out += line[++pos];
        } else if (c == u'"') {
            ++pos;
            return out;
        } else {
            out += c;
        }
    }
    // Without a closing quote the text is rejected.
    return std::nullopt;
}

QString quoted(const QString& text)
{
    QString out = u"\""_s;
    for (QChar c : text) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

std::optional<QByteArray> parseHexList(const QString& text)
{
    QByteArray bytes;
    // Empty parts are skipped, so "01,,02," gives two bytes and an empty list gives an empty
    // array.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        // "ff" gives 255, while "100" (256) or a non-hex part rejects the whole list.
        const uint byte = part.trimmed().toUInt(&ok, 16);
        if (!ok || byte > 0xFF)
            return std::nullopt;
        bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

QString hexList(const QByteArray& bytes)
{
    // Lowercase pairs joined by commas: bytes 01 and ab give "01,ab".
    return QString::fromLatin1(bytes.toHex(','));
}

bool hasControlCharacters(const QString& text)
{
    // Characters below 0x20, such as a line break, force the hex form, because a line read back
    // must hold the whole quoted value.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// Key and value names are written as they are, one entry per line: a name holding a line break could not be
// read back, and its pieces would read as other entries.
bool isStorableName(const QString& name)
{
    return !name.contains(u'\n');
}

std::optional<RegValueData> parseValue(const QString& name, const QString& data)
{
    RegValueData value;
    value.name = name;
    // Text after the closing quote is ignored.
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        const auto text = readQuoted(data, pos);
        if (!text)
            return std::nullopt;
        value.type = RegType::Sz;
        value.text = *text;
        return value;
    }
    if (data.startsWith(u"dword:"_s, Qt::CaseInsensitive)) {
        bool ok = false;
        // "dword:0000002a" gives 42; a value too large for 32 bits fails toUInt and is rejected.
        value.dword = data.mid(6).trimmed().toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        value.type = RegType::Dword;
        return value;
    }
    // A plain "hex:" list is Binary.
    int typeNumber = int(RegType::Binary);
    QString list;
    if (data.startsWith(u"hex:"_s, Qt::CaseInsensitive)) {
        list = data.mid(4);
    } else if (data.startsWith(u"hex("_s, Qt::CaseInsensitive)) {
        // For "hex(2):..." close is 5 and the type is "2". The missing "):" case is checked after
        // parsing, so it is rejected either way.
        const qsizetype close = data.indexOf(u"):"_s);
        bool ok = false;
        typeNumber = data.mid(4, close - 4).toInt(&ok, 16);
        if (close < 0 || !ok)
            return std::nullopt;
        list = data.mid(close + 2);
    } else {
        return std::nullopt;
    }
    const auto bytes = parseHexList(list);
    if (!bytes)
        return std::nullopt;
    // The number in hex() is read as hex, so hex(7) is MultiSz; any type not listed makes the line
    // skipped.
    switch (static_cast<RegType>(typeNumber)) {
    case RegType::Binary:
        value.type = RegType::Binary;
        value.bytes = *bytes;
        return value;
    case RegType::Sz:
    case RegType::ExpandSz:
    case RegType::MultiSz: {
        value.type = static_cast<RegType>(typeNumber);
        value.text = fromUtf16le(*bytes);
        if (value.type != RegType::MultiSz && value.text.endsWith(QChar(0)))
            value.text.chop(1); // the terminator regedit writes
        return value;
    }
    case RegType::Dword:
        if (bytes->size() != 4)
            return std::nullopt;
        value.type = RegType::Dword;
        // Little-endian: 2a,00,00,00 gives 42.
        value.dword = quint32(uchar((*bytes)[0])) | quint32(uchar((*bytes)[1])) << 8 |
                      quint32(uchar((*bytes)[2])) << 16 | quint32(uchar((*bytes)[3])) << 24;
        return value;
    default:
        return std::nullopt; // other types are not used by the program
    }
}

QString serializeValue(const RegValueData& value)
{
    // The empty name is the key's default value, written as @.
    const QString name = value.name.isEmpty() ? u"@"_s : quoted(value.name);
    switch (value.type) {
    case RegType::Sz:
        if (!hasControlCharacters(value.text))
            return name + u'=' + quoted(value.text);
        return name + u"=hex(1):"_s + hexList(utf16le(value.text + QChar(0))); // with the terminator, as regedit
    case RegType::ExpandSz:
        // ExpandSz is always written as hex with a terminator, which parseValue removes again.
        return name + u"=hex(2):"_s + hexList(utf16le(value.text + QChar(0)));
    case RegType::MultiSz:
        // No terminator is added for MultiSz; parseValue keeps its NULs, so the text reads back
        // unchanged.
        return name + u"=hex(7):"_s + hexList(utf16le(value.text));
    case RegType::Dword:
        // Eight lowercase hex digits: 42 is written as "0000002a".
        return name + u"=dword:"_s + QString::number(value.dword, 16).rightJustified(8, u'0');
    case RegType::Binary:
        return name + u"=hex:"_s + hexList(value.bytes);
    case RegType::None:
        break;
    }
    // None gives an empty string, so serialize writes an empty line, which parse skips.
    return {};
}

QString parentKey(const QString& key)
{
    // "A\B\C" gives "A\B"; a top-level key gives an empty string, which ends ensureKey's walk.
    const qsizetype cut = key.lastIndexOf(u'\\');
    return cut < 0 ? QString() : key.left(cut);
}

void ensureKey(QMap<QString, RegKeyData>& keys, const QString& key)
{
    // Walks up from the key and inserts each missing ancestor. It stops at the first key already
    // present, whose ancestors are present too, so the map always holds every key's parents.
    for (QString path = key; !path.isEmpty(); path = parentKey(path)) {
        const QString lookup = RegistryHiveFile::lookupName(path);
        if (keys.contains(lookup))
            return;
        keys.insert(lookup, RegKeyData{path, {}});
    }
}
} // namespace

const RegValueData* RegKeyData::find(const QString& name) const
{
    // Names compare without case; the first match wins.
    for (const RegValueData& value : values)
        if (value.name.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

RegValueData* RegKeyData::find(const QString& name)
{
    return const_cast<RegValueData*>(std::as_const(*this).find(name));
}

RegistryHiveFile::RegistryHiveFile(QString filePath, QString rootName)
    : m_filePath(std::move(filePath)), m_rootName(std::move(rootName))
{
    // Stale temporary files are cleaned when each hive file object is made.
    removeStaleTemporaries();
}

void RegistryHiveFile::removeStaleTemporaries() const
{
    // Every write holds the hive's lock: while this process holds it, no temporary file of the hive is being
    // written, so those found were left by a process that ended before its rename. A lock file that is missing
    // means that the hive was never written here; one held by another process leaves the clean-up to a later start.
    const int fd = LockFile::tryLockExisting(m_filePath + u".lock"_s);
    // A negative result means the lock was not taken or the file was missing, so nothing is
    // removed.
    if (fd < 0)
        return;
    const QFileInfo hive(m_filePath);
    // The raw file-system name is compared, so the match does not depend on how the name decodes.
    const QByteArray fileName = QFile::encodeName(hive.fileName());
    StaleFiles::removeUnheld(hive.absolutePath(),
                             [&](const QByteArray& name) { return WholeFile::isTemporaryOf(name, fileName); });
    LockFile::unlock(fd);
}

QString RegistryHiveFile::normalizeKey(const QString& key)
{
    // Empty parts are dropped: "\A\\B\" becomes "A\B".
    QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

QMap<QString, RegKeyData> RegistryHiveFile::parse(const QByteArray& content, const QString& rootName)
{
    QString text;
    // A UTF-16LE byte order mark selects UTF-16; a UTF-8 mark is stripped before TextCodec decodes
    // the rest.
    if (content.startsWith("\xFF\xFE"))
        text = fromUtf16le(content.mid(2));
    else
        text = TextCodec::decode(content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content);

    QMap<QString, RegKeyData> keys;
    RegKeyData* current = nullptr;
    const QString rootPrefix = rootName + u'\\';
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A trailing backslash joins the next line, trimmed: "hex:01,02,\" followed by "  03"
        // becomes "hex:01,02,03". Key lines are never joined.
        while (line.endsWith(u'\\') && !line.startsWith(u'[') && i + 1 < lines.size()) { // wrapped hex list
            line.chop(1);
            QString next = lines[++i];
            if (next.endsWith(u'\r'))
                next.chop(1);
            line += next.trimmed();
        }
        // Each key line ends the previous key, so values under a malformed or foreign key line are
        // skipped.
        if (line.startsWith(u'[')) {
            current = nullptr;
            if (!line.endsWith(u']'))
                continue;
            const QString full = line.mid(1, line.size() - 2);
            if (!full.startsWith(rootPrefix, Qt::CaseInsensitive))
                continue; // a key of another hive, or a deletion entry
            const QString path = normalizeKey(full.mid(rootPrefix.size()));
            // The root itself holds no entry.
            if (path.isEmpty())
                continue;
            // Ancestors are added too, so subkeys() finds this key under its parent.
            ensureKey(keys, path);
            current = &keys[lookupName(path)];
            continue;
        }
        // Values before the first key or under a skipped key are ignored.
        if (!current || line.isEmpty())
            continue;
        QString name;
        qsizetype pos = 0;
        // @ names the default value, stored under the empty name.
        if (line.startsWith(u'@')) {
            pos = 1;
        } else {
            const auto quotedName = readQuoted(line, pos);
            if (!quotedName)
                continue;
            name = *quotedName;
        }
        // The '=' must follow the name directly, with no space between.
        if (pos >= line.size() || line[pos] != u'=')
            continue;
        auto value = parseValue(name, line.mid(pos + 1));
        if (!value)
            continue;
        // A later line for the same name, in any case, replaces the earlier one.
        if (RegValueData* existing = current->find(name))
            *existing = *value;
        else
            current->values.append(*value);
    }
    return keys;
}

QByteArray RegistryHiveFile::serialize(const QMap<QString, RegKeyData>& keys, const QString& rootName)
{
    QString out = u"Windows Registry Editor Version 5.00\n"_s;
    // Keys come out in the map's sorted lookup order, which puts each key before its subkeys.
    for (const RegKeyData& key : keys) {
        out += u"\n["_s + rootName + u'\\' + key.path + u"]\n"_s;
        for (const RegValueData& value : key.values)
            out += serializeValue(value) + u'\n';
    }
    // Always written as UTF-8 without a byte order mark.
    return out.toUtf8();
}

std::optional<RegistryHiveFile::Stamp> RegistryHiveFile::currentStamp() const
{
    const SourceStamp stamp = stampOf(m_filePath);
    if (stamp.size < 0) // not there, or not to be asked
        return std::nullopt;
    // Any change of device, inode, size or time makes the file read again.
    return Stamp{quint64(stamp.device), quint64(stamp.inode), stamp.size, stamp.modified};
}

void RegistryHiveFile::reloadIfChanged()
{
    const auto stamp = currentStamp();
    // A missing file has no stamp; two missing stamps compare equal, so the empty hive is not
    // re-read on every access.
    if (m_loaded && stamp == m_stamp)
        return;
    // Cleared first, so a read that fails leaves the hive empty and every read gives its default.
    m_keys.clear();
    m_unreadable.clear();
    m_stamp = stamp;
    m_loaded = true;
    // A missing file is an empty hive that can be written, not an unreadable one.
    if (!stamp)
        return;
    // The user's own settings file may be a link the user made (kept with other settings files): it is followed,
    // but nothing but a regular file is read, and the read never waits.
    try {
        // Something that is no regular file (a folder) holds no settings to lose: the write reports it.
        const WholeFile::ReadResult read = WholeFile::readRegular(m_filePath, maxHiveBytes, WholeFile::Links::Follow);
        if (read.outcome == WholeFile::ReadOutcome::Read)
            m_keys = parse(read.content, m_rootName);
        else if (read.outcome == WholeFile::ReadOutcome::TooLarge)
            m_unreadable = systemText(EFBIG);
    } catch (const QvError& error) {
        m_unreadable = error.description(); // the defaults hold
    }
}

const QMap<QString, RegKeyData>& RegistryHiveFile::keys()
{
    // Every read checks the stamp first, so writes by other processes are seen.
    reloadIfChanged();
    return m_keys;
}

int RegistryHiveFile::lockFile() const
{
    makePrivateFolder(QFileInfo(m_filePath).absolutePath()); // a folder that cannot be made fails the open below
    return LockFile::lock(m_filePath + u".lock"_s);
}

void RegistryHiveFile::unlockFile(int fd)
{
    LockFile::unlock(fd);
}

int RegistryHiveFile::lockForChange()
{
    // Inside a batch the first change takes the lock, and later changes reuse it.
    if (m_batchLock >= 0)
        return m_batchLock;
    const int lock = lockFile();
    m_loaded = false; // another process may have written since our last read
    reloadIfChanged();
    if (!m_unreadable.isEmpty()) {
        // Written from what could be read (nothing), it would lose every setting the file holds.
        unlockFile(lock);
        throw QvError(QvErr::NotCompatible, m_filePath + u": "_s + m_unreadable);
    }
    // Only inside a batch is the lock kept for commitBatch or abandonBatch to release.
    if (m_inBatch)
        m_batchLock = lock;
    return lock;
}

void RegistryHiveFile::writeFile()
{
    try {
        // Stored password forms live here, with a key that every user of the machine can find in the program:
        // only the owner reads a hive, from its first byte on.
        const QByteArray content = serialize(m_keys, m_rootName);
        if (content.size() > maxHiveBytes) // it could not be read again
            throw QvError(QvErr::NotCompatible, systemText(EFBIG));
        // The file is replaced as a whole and made readable by its owner only.
        WholeFile::replace(m_filePath, content, WholeFile::Access::Private);
    } catch (const QvError& error) {
        // The error keeps its number and gains the file's path.
        throwTyped(QvError(error.number(), m_filePath + u": "_s + error.description()));
    }
    // The stamp of our own write is stored, so the next read does not parse the file again.
    m_stamp = currentStamp();
}

void RegistryHiveFile::beginBatch()
{
    // No lock is taken yet; the first change takes it.
    m_inBatch = true;
    m_batchDirty = false;
}

void RegistryHiveFile::commitBatch()
{
    // The batch state is cleared before the write, so the file leaves batch mode whether or not
    // the write throws.
    const int lock = std::exchange(m_batchLock, -1);
    const bool dirty = std::exchange(m_batchDirty, false);
    m_inBatch = false;
    // Without a lock no change was made in the batch, so there is nothing to write or release.
    if (lock < 0)
        return;
    try {
        if (dirty)
            writeFile();
    } catch (const QvError&) {
        // The next read reloads from disk, dropping the changes that could not be written.
        m_loaded = false;
        unlockFile(lock);
        throw;
    }
    unlockFile(lock);
}

void RegistryHiveFile::abandonBatch()
{
    const int lock = std::exchange(m_batchLock, -1);
    m_inBatch = false;
    m_batchDirty = false;
    if (lock < 0)
        return;
    m_loaded = false; // the batch's changes are dropped at the next read
    unlockFile(lock);
}

RegistryHive::RegistryHive(const QString& rootName, const QString& mainFile, const QString& overlayFile)
    : m_main(mainFile, rootName), m_rootName(rootName)
{
    // Without an overlay the hive reads and writes only the main file.
    if (!overlayFile.isEmpty())
        m_overlay.emplace(overlayFile, rootName);
}

QList<RegistryHiveFile*> RegistryHive::readOrder()
{
    // The overlay comes first, so its values shadow the main file's.
    if (m_overlay)
        return {&*m_overlay, &m_main};
    return {&m_main};
}

RegistryHiveFile& RegistryHive::writeTarget()
{
    if (!m_overlay)
        return m_main;
    const QFileInfo info(m_main.filePath());
    makePrivateFolder(info.absolutePath());
    // The main file is writable when its folder is and the file is either missing or writable
    // itself; the folder is made first so that a missing folder is not judged unwritable.
    const bool writable = AccessCheck::mayWrite(info.absolutePath()) &&
                          (!info.exists() || AccessCheck::mayWrite(info.absoluteFilePath()));
    return writable ? m_main : *m_overlay;
}

const RegValueData* RegistryHive::value(const QString& key, const QString& name)
{
    const QString lookup = RegistryHiveFile::lookupName(RegistryHiveFile::normalizeKey(key));
    for (RegistryHiveFile* file : readOrder()) {
        const auto& keys = file->keys();
        const auto it = keys.find(lookup);
        if (it == keys.end())
            continue;
        // A key present in the overlay without this name still falls through to the main file.
        if (const RegValueData* found = it->find(name))
            return found;
    }
    return nullptr;
}

bool RegistryHive::keyExists(const QString& key)
{
    const QString lookup = RegistryHiveFile::lookupName(RegistryHiveFile::normalizeKey(key));
    for (RegistryHiveFile* file : readOrder())
        if (file->keys().contains(lookup))
            return true;
    return false;
}

QStringList RegistryHive::subkeys(const QString& key)
{
    // The trailing backslash keeps key "A" from matching "AB".
    const QString prefix = RegistryHiveFile::lookupName(RegistryHiveFile::normalizeKey(key)) + u'\\';
    QStringList names;
    QStringList seen;
    for (RegistryHiveFile* file : readOrder()) {
        const auto& keys = file->keys();
        // Scans the sorted range of keys under the prefix. Only direct children count, each name
        // is listed once across both files, and the spelling comes from the first file that has
        // it.
        for (auto it = keys.lowerBound(prefix); it != keys.end() && it.key().startsWith(prefix); ++it) {
            const QString rest = it.key().mid(prefix.size());
            if (rest.contains(u'\\') || seen.contains(rest))
                continue;
            seen << rest;
            names << it->path.mid(it->path.lastIndexOf(u'\\') + 1);
        }
    }
    return names;
}

QList<RegValueData> RegistryHive::values(const QString& key)
{
    const QString lookup = RegistryHiveFile::lookupName(RegistryHiveFile::normalizeKey(key));
    QList<RegValueData> result;
    for (RegistryHiveFile* file : readOrder()) {
        const auto& keys = file->keys();
        const auto it = keys.find(lookup);
        if (it == keys.end())
            continue;
        for (const RegValueData& value : it->values) {
            // A name already taken from the overlay hides the main file's value of that name.
            const bool shadowed = std::any_of(result.begin(), result.end(), [&](const RegValueData& v) {
                return v.name.compare(value.name, Qt::CaseInsensitive) == 0;
            });
            if (!shadowed)
                result << value;
        }
    }
    return result;
}

QStringList RegistryHive::valueNames(const QString& key)
{
    QStringList names;
    for (const RegValueData& value : values(key))
        names << value.name;
    return names;
}

void RegistryHive::setValue(const QString& key, const RegValueData& value)
{
    const QString path = RegistryHiveFile::normalizeKey(key);
    // An empty key or a name with a line break is dropped without an error.
    if (path.isEmpty() || !isStorableName(path) || !isStorableName(value.name))
        return;
    writeTarget().modify([&](QMap<QString, RegKeyData>& keys) {
        ensureKey(keys, path);
        RegKeyData& data = keys[RegistryHiveFile::lookupName(path)];
        // The stored spelling stays: writing "foo" over "Foo" keeps the name "Foo".
        if (RegValueData* existing = data.find(value.name)) {
            const QString storedName = existing->name;
            *existing = value;
            existing->name = storedName;
        } else {
            data.values.append(value);
        }
    });
}

void RegistryHive::deleteValue(const QString& key, const QString& name)
{
    const QString lookup = RegistryHiveFile::lookupName(RegistryHiveFile::normalizeKey(key));
    writeTarget().modify([&](QMap<QString, RegKeyData>& keys) {
        const auto it = keys.find(lookup);
        if (it != keys.end())
            it->values.removeIf([&](const RegValueData& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    });
}

void RegistryHive::deleteKey(const QString& key)
{
    const QString lookup = RegistryHiveFile::lookupName(RegistryHiveFile::normalizeKey(key));
    // subkeys looks at both files; an empty key or one with subkeys is left as it is.
    if (lookup.isEmpty() || !subkeys(key).isEmpty()) // like the registry: a key with subkeys stays
        return;
    // Only the key's own entry goes; its parent keys stay.
    writeTarget().modify([&](QMap<QString, RegKeyData>& keys) { keys.remove(lookup); });
}

void RegistryHive::beginBatch()
{
    // Both files open a batch, so a change to either joins it.
    for (RegistryHiveFile* file : readOrder())
        file->beginBatch();
}

void RegistryHive::commitBatch()
{
    const QList<RegistryHiveFile*> files = readOrder();
    for (qsizetype i = 0; i < files.size(); ++i) {
        try {
            files[i]->commitBatch();
        } catch (const QvError&) {
            // Files after the failed one are abandoned so their locks are released; earlier files
            // are already committed.
            for (qsizetype j = i + 1; j < files.size(); ++j)
                files[j]->abandonBatch();
            throw;
        }
    }
}

void RegistryHive::abandonBatch()
{
    for (RegistryHiveFile* file : readOrder())
        file->abandonBatch();
}

void RegistryHive::createKey(const QString& key)
{
    const QString path = RegistryHiveFile::normalizeKey(key);
    // A key that already exists in either file is not written again.
    if (path.isEmpty() || !isStorableName(path) || keyExists(path))
        return;
    // ensureKey also adds any missing parent keys.
    writeTarget().modify([&](QMap<QString, RegKeyData>& keys) { ensureKey(keys, path); });
}
