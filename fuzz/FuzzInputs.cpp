/*
 * Runs one fuzz input through a single part of the program: the record file reader, the settings
 * store, the language loader, the path-variable expander, the pop-up menu parser or the
 * packed-copy check. Each function returns an empty string when all is well and a description of
 * the problem otherwise. All of them share one World, made on the first call: a temporary folder
 * with an AppContext that has a silent UI and a fixed clock. Inputs write files into that folder
 * and overwrite them on later calls. pathVariables and zipCheck also reset the context's run
 * state, so one input's run does not carry over to the next.
 */
#include "FuzzInputs.h"
#include "platform/PrivateFolder.h"

#include "engine/AppContext.h"
#include "engine/BackupFile.h"
#include "engine/ChangeDetection.h"
#include "engine/PathVariables.h"
#include "engine/ZipComponent.h"
#include "notify/PopupMenuSpec.h"
#include "platform/FileHash.h"
#include "store/Recordset.h"
#include "store/RegistryHive.h"
#include "store/Translator.h"
#include "util/Clock.h"
#include "util/QvError.h"
#include "util/UiPort.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Answers every question with its default (Yes for "load anyway?"); an input box is cancelled, so that fuzzed
// variable names never reach the environment.
class SilentUi final : public UiPort {
public:
    // Each message box gets vb::defaultAnswer for its buttons, so no input ever waits for a
    // person.
    int messageBox(const QString&, int buttons, const QString&) override { return vb::defaultAnswer(buttons); }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return {}; }
    QString chooseJob(const QString&, bool) override { return {}; }
    int askEncryptionPassword() override { return 2; }
    FilePasswordAnswer askFilePassword(const QString&, const QString&) override { return {{}, true, false}; }
    // A cancelled copy always chooses to delete the file.
    CancelCopyChoice askCancelCopy(const QString&) override { return CancelCopyChoice::DeleteFile; }
    void setStatusText(const QString&) override {}
    void setFileText(const QString&) override {}
    void setProgress(ProgressBar, int) override {}
    void setTrayTip(const QString&) override {}
    void addRunMessage(const RunMessage&) override {}
};

// now() returns `when`, which stays an invalid QDateTime until pathVariables sets it from the
// input.
class FixedClock final : public Clock {
public:
    QDateTime now() const override { return when; }
    QDateTime when;
};

// A throwaway folder and a program context on it, made once per process.
struct World {
    // Member order matters: the folder, the UI and the clock are built before ctx, which takes the
    // folder's paths and refers to the UI and the clock.
    QTemporaryDir dir;
    SilentUi ui;
    FixedClock clock;
    // All three registry files and the program folder lie inside the temporary folder; the program
    // folder keeps its trailing slash.
    AppContext ctx{
        ui, clock,
        RegistryFiles{dir.filePath(u"user.reg"_s), dir.filePath(u"machine.reg"_s), dir.filePath(u"machine-user.reg"_s)},
        dir.path() + u'/'};

    static World& get()
    {
        // A function-local static is built once, on the first call, and destroyed at process exit,
        // which removes the folder.
        static World world;
        return world;
    }
};

// A file that cannot be opened is silently not written, and the caller goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

// Splits at the first NUL only: "ab\0cd\0e" gives ("ab", "cd\0e"), and data with no NUL gives
// (data, empty).
std::pair<QByteArray, QByteArray> splitAtNul(const QByteArray& data)
{
    const qsizetype nul = data.indexOf('\0');
    return nul < 0 ? std::pair{data, QByteArray()} : std::pair{data.left(nul), data.mid(nul + 1)};
}

// An entry written out again as menu text. Every marker place is filled, so that the caption's own first
// characters are never taken for markers when it is read again: "<>" (an empty key) fills the free places
// first, as a later key marker replaces an earlier key, and the entry's own key comes last.
QString menuField(const PopupMenuEntry& entry, bool isDefault)
{
    QString markers;
    // Starts at 1 for the key marker, adds one per flag and pads with "<>" up to four markers. A
    // default, checked entry counts 3 and gets one "<>", giving "<>*^<key>caption".
    for (int count = 1 + int(isDefault) + int(entry.checked) + int(entry.disabled); count < 4; ++count)
        markers += u"<>"_s;
    if (isDefault)
        markers += u'*';
    if (entry.checked)
        markers += u'^';
    if (entry.disabled)
        markers += u'#';
    return markers + u'<' + entry.key + u'>' + entry.caption;
}

// Returns the first broken rule for the menu text, or an empty string when the menu keeps them
// all, its round trip through menuField included.
QString checkMenu(const QString& text)
{
    const PopupMenuSpec spec(text);
    const QList<PopupMenuEntry>& entries = spec.entries();
    const int count = int(entries.size());
    // Entries are separated by commas, so n commas allow at most n + 1 entries; "a,b" allows two.
    if (count > text.count(u',') + 1)
        return u"%1 entries from %2 commas"_s.arg(count).arg(text.count(u','));
    // The default lies between 0 and the entry count; entry numbers start at 1.
    if (spec.defaultEntry() < 0 || spec.defaultEntry() > count)
        return u"default entry %1 of %2"_s.arg(spec.defaultEntry()).arg(count);
    // 0 and count + 1 lie just outside the 1-based numbers, and INT_MIN and INT_MAX are the
    // extremes.
    for (const int outside : {INT_MIN, -1, 0, count + 1, INT_MAX}) {
        if (!spec.resultFor(outside).isEmpty())
            return u"number %1 outside the menu chooses \"%2\""_s.arg(outside).arg(spec.resultFor(outside));
    }
    QStringList fields;
    for (int number = 1; number <= count; ++number) {
        const PopupMenuEntry& entry = entries[number - 1];
        if (entry.key.contains(u'>') || entry.key.contains(u',') || entry.caption.contains(u',') ||
            entry.key.contains(u'¦') || entry.caption.contains(u'¦'))
            return u"entry %1 keeps a separator character: <%2>%3"_s.arg(number).arg(entry.key, entry.caption);
        if (entry.isSeparator() && entry.checked)
            return u"separator %1 is checked"_s.arg(number);
        const QString result = spec.resultFor(number);
        // An entry without a key must choose its caption with no "&" or tab and no longer than the
        // caption. An entry with a key must choose exactly that key.
        if (entry.key.isEmpty()
                ? result.contains(u'&') || result.contains(u'\t') || result.size() > entry.caption.size()
                : result != entry.key)
            return u"entry %1 <%2>%3 chooses \"%4\""_s.arg(number).arg(entry.key, entry.caption, result);
        // Entry numbers start at 1, so a default of 0 marks no field with "*".
        fields << menuField(entry, number == spec.defaultEntry());
    }

    // The fields are joined with commas and parsed again; count, default, keys, captions and flags
    // must all match the first reading.
    const PopupMenuSpec again(fields.join(u','));
    bool same = again.entries().size() == entries.size() && again.defaultEntry() == spec.defaultEntry();
    for (qsizetype i = 0; same && i < entries.size(); ++i) {
        const PopupMenuEntry& a = entries[i];
        const PopupMenuEntry& b = again.entries()[i];
        same = a.key == b.key && a.caption == b.caption && a.checked == b.checked && a.disabled == b.disabled;
    }
    if (!same)
        return u"the menu written out again reads differently: "_s + fields.join(u',');
    return {};
}

// The second password tried when unpacking. It is also the check's password when neither attempt
// unpacked.
const QString ZipPassword = u"geheim"_s;
// Entries declared larger are not unpacked: each input stays quick and its files small.
constexpr qint64 MaxUnpackedSize = 8 * 1024 * 1024;

// lstat does not follow links, so a dangling symbolic link planted by an entry still counts as
// existing.
bool pathExists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Every file and folder below root, relative to it.
QSet<QString> entriesBelow(const QString& root)
{
    QSet<QString> found;
    // Hidden and system entries are included, so leftovers of any kind show; each comes back
    // relative to root, as in "aus/x".
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(QDir(root).relativeFilePath(it.next()));
    return found;
}

// The places outside sandbox where an archive entry's stored name could lead when it is unpacked into folder:
// the name itself when it is absolute, and the name below folder, with "\" read as "/" as well.
QStringList placesOutside(const QString& sandbox, const QString& folder, const QString& storedName)
{
    QStringList places;
    // Two readings of the name: "..\\x" is also tried as "../x".
    for (const QString& name : {storedName, QString(storedName).replace(u'\\', u'/')}) {
        if (name.isEmpty())
            continue;
        // An absolute stored name such as "/tmp/x" could be written where it points, apart from
        // the folder.
        if (name.startsWith(u'/'))
            places << QDir::cleanPath(name);
        places << QDir::cleanPath(folder + u'/' + name);
    }
    // Places inside the sandbox are dropped. The sandbox + "/" prefix keeps a sibling such as
    // "zipcheck2" counted as outside.
    places.removeIf([&](const QString& place) { return place == sandbox || place.startsWith(sandbox + u'/'); });
    places.removeDuplicates();
    return places;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setModified(const QString& path, time_t seconds)
{
    // Access and modification times are both set to the given second; the result of the call is
    // not checked.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Points the system's temporary folder elsewhere while it lives.
class TemporaryFolder {
public:
    // Records both whether TMPDIR was set and its value, so the destructor can tell an unset
    // variable from an empty one.
    explicit TemporaryFolder(const QString& folder)
        : m_wasSet(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolder()
    {
        if (m_wasSet)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }
    // Copying is deleted, so the old value is restored exactly once.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    bool m_wasSet;
    QByteArray m_old;
};
} // namespace

namespace FuzzInputs {

QString recordFile(const QByteArray& data)
{
    World& world = World::get();
    const QString input = world.dir.filePath(u"input.qvb"_s);
    const QString saved = world.dir.filePath(u"saved.qvb"_s);
    // The same input file is overwritten by every call.
    writeFile(input, data);
    Recordset table;
    try {
        // A QvError means the reader rejected the bytes, which is the expected outcome for a
        // damaged file, not a problem.
        table.openFile(input, "qvb", 210.0f, world.ctx);
    } catch (const QvError&) {
        return {};
    }
    // Every column must hold exactly recordCount fields.
    for (const auto& column : table.columnList()->columns) {
        if (column->data.size() != table.recordCount())
            return u"a column does not hold one field per row"_s;
    }
    try {
        table.saveFile(saved, "qvb", 210.0f, world.ctx.translator);
    } catch (const QvError&) {
        return {}; // a column of unknown type cannot be written
    }
    try {
        // Only whether the written file loads matters; the reread table is thrown away.
        Recordset reread;
        reread.openFile(saved, "qvb", 210.0f, world.ctx);
    } catch (const QvError& error) {
        return u"a file the program wrote does not load again: "_s + error.description();
    }
    return {};
}

QString registryHive(const QByteArray& data)
{
    const QString root = u"HKEY_CURRENT_USER"_s;
    // Arbitrary bytes need not come back as written, so the first parse and serialize normalises
    // them. A second round must then change nothing.
    const QByteArray written = RegistryHiveFile::serialize(RegistryHiveFile::parse(data, root), root);
    const QByteArray rewritten = RegistryHiveFile::serialize(RegistryHiveFile::parse(written, root), root);
    if (written != rewritten)
        return u"settings read back differently:\n"_s + QString::fromUtf8(written) + u"\n---\n"_s +
               QString::fromUtf8(rewritten);

    // "k\0n\0t" gives key k, value name n and text t; any further parts are ignored, and fewer
    // than three end the input.
    const QList<QByteArray> parts = data.split('\0');
    if (parts.size() < 3)
        return {};
    const QString file = World::get().dir.filePath(u"hive.reg"_s);
    // Starts from a new file, so the only value present is the one set here.
    QFile::remove(file);
    RegValueData value;
    value.name = QString::fromUtf8(parts[1]);
    value.type = RegType::Sz;
    value.text = QString::fromUtf8(parts[2]);
    // The hive is a temporary and is gone before the file is opened below.
    RegistryHive(root, file).setValue(QString::fromUtf8(parts[0]), value);
    QFile stored(file);
    // A value that was not stored is allowed.
    if (!stored.open(QIODevice::ReadOnly))
        return {}; // not stored
    const QMap<QString, RegKeyData> keys = RegistryHiveFile::parse(stored.readAll(), root);
    qsizetype values = 0;
    // Counts the values across all keys; exactly one may be there.
    for (const RegKeyData& key : keys)
        values += key.values.size();
    // A second hive on the same file must read the text back unchanged.
    RegistryHive reread(root, file);
    const RegValueData* read = reread.value(QString::fromUtf8(parts[0]), value.name);
    if (values != 1 || !read || read->type != RegType::Sz || read->text != value.text)
        return u"a stored text does not read back alone and unchanged"_s;
    return {};
}

QString languageFile(const QByteArray& data)
{
    World& world = World::get();
    // The part before the first NUL becomes origin.txt and the rest becomes xx.txt, both in the
    // world's folder.
    const auto [origin, language] = splitAtNul(data);
    writeFile(world.dir.filePath(u"origin.txt"_s), origin);
    writeFile(world.dir.filePath(u"xx.txt"_s), language);
    // The language is set before it is loaded, from the world's folder as the program folder.
    Translator translator(world.dir.path() + u'/');
    translator.setLanguage(u"xx.txt"_s);
    translator.loadLanguage();
    // The arguments themselves hold markers, so substitution could feed on its own output.
    const QStringList args = {u"%1"_s, u"Tom & Jerry"_s, u"[newline]%2%3"_s};
    // Each marker takes at most the longest argument, whose own markers are filled once more.
    const qsizetype bound = 64 * (data.size() + 64);
    const QStringList masters = QString::fromUtf8(origin).split(u'\n');
    // At most 256 master lines are translated, which keeps each input quick.
    for (qsizetype i = 0; i < masters.size() && i < 256; ++i) {
        const QString result = translator.translate(masters[i], args);
        if (result.size() > bound)
            return u"translation of line %1 grew to %2 characters"_s.arg(i + 1).arg(result.size());
    }
    // Called only to run the menu-building code over the loaded file; its result is not used.
    translator.languageMenuEntries();
    return {};
}

QString pathVariables(const QByteArray& data)
{
    // The first four bytes are needed for the clock.
    if (data.size() < 4)
        return {};
    World& world = World::get();
    // Little-endian: bytes 01 00 00 00 give 1.
    const quint32 seed = quint32(uchar(data[0])) | quint32(uchar(data[1])) << 8 | quint32(uchar(data[2])) << 16 |
                         quint32(uchar(data[3])) << 24;
    // The seed is taken modulo sixty 365-day years of seconds, so seed 0 gives 1995-01-01 00:00
    // and larger seeds go up to about sixty years later.
    world.clock.when = QDateTime(QDate(1995, 1, 1), QTime(0, 0)).addSecs(qint64(seed % (60u * 365 * 86400)));
    auto [destination, counter] = splitAtNul(data.mid(4));
    // The destination stays below the world's folder: the counter files it writes must not land elsewhere.
    destination.replace("..", "_.");
    const QString folder = world.dir.filePath(u"ziel"_s);
    QDir().mkpath(folder);
    // Removed first, so an input with no counter bytes finds no file left by an earlier one.
    QFile::remove(folder + u"/variables.backupinfo"_s);
    if (!counter.isEmpty())
        writeFile(folder + u"/variables.backupinfo"_s, counter);

    AppContext& ctx = world.ctx;
    // A fresh run state per input, with the variable counter set to be incremented as in a backup
    // run.
    ctx.run = RunState();
    ctx.run.incrementVariableCounter = true;
    const QString text = QString::fromUtf8(destination);
    const QString path = folder + u'/' + text;
    const qsizetype bound = 64 * (path.size() + 64);
    const QString expanded = expandDestinationVariables(ctx, path);
    if (expanded.size() > bound)
        return u"destination grew to %1 characters"_s.arg(expanded.size());
    // The source is expanded from the input text alone, without the folder in front.
    const QString source = expandSourceVariables(ctx, text);
    if (source.size() > bound)
        return u"source grew to %1 characters"_s.arg(source.size());
    return {};
}

QString popupMenu(const QByteArray& data)
{
    // Latin-1 turns every byte into one character, while UTF-8 replaces invalid sequences, so the
    // two readings can give different menus.
    if (const QString problem = checkMenu(QString::fromUtf8(data)); !problem.isEmpty())
        return u"UTF-8: "_s + problem;
    if (const QString problem = checkMenu(QString::fromLatin1(data)); !problem.isEmpty())
        return u"Latin-1: "_s + problem;
    return {};
}

QString zipCheck(const QByteArray& data)
{
    World& world = World::get();
    const QString sandbox = world.dir.filePath(u"zipcheck"_s);
    // Every input starts from an empty sandbox.
    QDir(sandbox).removeRecursively();
    const QStringList folders = {u"kopie"_s, u"quelle"_s, u"aus"_s, u"tmp"_s};
    for (const QString& folder : folders)
        QDir(sandbox).mkpath(folder);
    QSet<QString> allowed(folders.begin(), folders.end());
    // Holds the sandbox-relative paths that may exist at the end; paths added further down are
    // those the unpacking and the check are allowed to create.
    allowed << u"kopie/sicherung.zip"_s;
    const QString archive = sandbox + u"/kopie/sicherung.zip"_s;
    const QString out = sandbox + u"/aus"_s;
    writeFile(archive, data);
    // The check's temporary copies go into the sandbox as well, where leftovers show.
    const TemporaryFolder temporary(sandbox + u"/tmp"_s);

    ZipComponent zip;
    int count = 0;
    QString storedName;
    qint64 size = -1;
    bool encrypted = false;
    try {
        // Entries are numbered from 1. Any QvError while opening or reading the first entry makes
        // the input count as having no entries.
        zip.open(archive);
        count = zip.entryCount();
        if (count >= 1) {
            storedName = zip.entryName(1);
            size = zip.entrySize(1);
            encrypted = zip.entryEncrypted(1);
        }
    } catch (const QvError&) {
        count = 0;
    }
    // The outside places are computed and their existing ones recorded before unpacking, so only
    // places that appear afterwards count.
    const QStringList places = placesOutside(sandbox, out, storedName);
    QStringList existing;
    for (const QString& place : places) {
        if (pathExists(place))
            existing << place;
    }

    // Unpacked as the check does (under a name the program chooses) and as a restore does (under the stored
    // name's last part), without and with a password.
    const bool small = count == 0 || size <= MaxUnpackedSize;
    bool unpacked = false;
    QString unpackedWith;
    QByteArray content;
    // Only the first entry is unpacked, and only when its declared size is at most
    // MaxUnpackedSize.
    if (count >= 1 && small) {
        // The part after the last "/" or "\\": "a\\b/c.txt" gives "c.txt". A name with neither
        // gives max(-1, -1) + 1 = 0, so the whole name.
        const QString lastPart =
            storedName.mid(std::max(storedName.lastIndexOf(u'/'), storedName.lastIndexOf(u'\\')) + 1);
        allowed << u"aus/"_s + lastPart;
        int attempt = 0;
        // Two passes, first with no password and then with ZipPassword, writing "entpackt-1" and
        // "entpackt-2".
        for (const QString& password : {QString(), ZipPassword}) {
            const QString chosen = u"entpackt-%1"_s.arg(++attempt);
            zip.setEntryName(1, chosen);
            try {
                zip.extract(1, out, password, true);
                allowed << u"aus/"_s + chosen;
                // Succeeding with an empty password on an encrypted entry is itself the problem.
                if (encrypted && password.isEmpty())
                    return u"an encrypted entry unpacked without a password"_s;
                // An entry declared as 10 bytes that writes 11 is reported.
                if (const qint64 written = QFileInfo(out + u'/' + chosen).size(); written > size)
                    return u"unpacked %1 bytes from an entry of %2"_s.arg(written).arg(size);
                // Hashed only to run the hashing over the unpacked file; the digest is not used.
                FileHash().digestOf(out + u'/' + chosen);
                // The first pass that succeeds supplies the source's content and the check's
                // password.
                if (!unpacked) {
                    unpacked = true;
                    unpackedWith = password;
                    content = readFile(out + u'/' + chosen);
                }
            } catch (const QvError&) {
            }
            // With the chosen name cleared, the second extract stands for the restore's way; its
            // file is allowed as "aus/" plus the last part.
            zip.setEntryName(1, QString());
            try {
                zip.extract(1, out, password, false);
            } catch (const QvError&) {
            }
        }
    }

    // The check against a source named like the entry, holding what the entry unpacked to.
    const bool plainName = !storedName.isEmpty() && storedName != u"."_s && storedName != u".."_s &&
                           !storedName.contains(u'/') && storedName.toUtf8().size() <= 255;
    // The stored name is used only when it can be a single file name; otherwise "datei.txt".
    const QString sourceName = plainName ? storedName : u"datei.txt"_s;
    const QString source = sandbox + u"/quelle/"_s + sourceName;
    allowed << u"quelle/"_s + sourceName;
    // The source holds what the entry unpacked to, so the check should pass; otherwise it holds
    // fixed text.
    writeFile(source, unpacked ? content : QByteArrayLiteral("Inhalt der Quelle\n"));
    if (small) {
        // The check runs as a full check in a fresh run state, which is reset again afterwards.
        world.ctx.run = RunState();
        world.ctx.run.runMode = RunMode::FullCheck;
        BackupFile file;
        file.setSourcePath(source);
        file.destPath = archive;
        file.zipped = true; // the copy of a packing item: only such copies are unpacked by the check
        file.encryptionPassword = unpacked ? unpackedWith : ZipPassword;
        QString problem;
        try {
            // throwError makes a failed check come out as a QvError, caught just below.
            file.checkFile(world.ctx, {.throwError = true, .fromMainWindow = true});
        } catch (const QvError& error) {
            problem = error.description();
        }
        world.ctx.run = RunState();
        // Only a single entry with a plain name that unpacked is expected to pass the check.
        if (unpacked && plainName && count == 1 && !problem.isEmpty())
            return u"a copy that unpacks to its source fails the check: "_s + problem;
    }

    // The change test compares the source's size with the entry's when the times are a second apart on FAT.
    setModified(source, 1'000'000'000);
    // The archive is one second newer than the source, a difference that on FAT leads to the size
    // comparison.
    setModified(archive, 1'000'000'001);
    const bool same = localFileIsEqual(source, archive, true, CopyTimes::ofFileSystem(u"vfat"_s));
    // With no entry the expected size is -1, which no file has, so the test must then report a
    // change; otherwise it must report the files equal exactly when the sizes match.
    if (same != (QFileInfo(source).size() == (count >= 1 ? size : -1)))
        return u"the change test does not compare the entry's size %1"_s.arg(size);

    // Any outside place that did not exist before means an entry escaped the folder.
    for (const QString& place : places) {
        if (!existing.contains(place) && pathExists(place))
            return u"the entry \"%1\" was unpacked to %2"_s.arg(storedName, place);
    }
    // The private folder with this process's own folder (held for the life of the process) stays; what is
    // in it besides the lock is left behind.
    const QString processFolder = PrivateFolder::processFolder().mid(sandbox.size() + 1);
    // The private folder's path is cut to the sandbox-relative form entriesBelow gives. Its
    // parent, the folder itself and its lock are allowed.
    allowed << processFolder.left(processFolder.lastIndexOf(u'/')) << processFolder << processFolder + u"/.lock"_s;
    // Any other entry is a leftover.
    for (const QString& found : entriesBelow(sandbox)) {
        if (!allowed.contains(found))
            return u"left behind: "_s + found;
    }
    return {};
}

} // namespace FuzzInputs
