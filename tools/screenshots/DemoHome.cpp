/*
 * Builds a made-up home under a fixed folder in /tmp for the screenshot tool: the constructor
 * replaces any earlier demo folder and points HOME, the XDG folders, TMPDIR and the machine-wide
 * state folder into it, and the destructor removes it again. writeFiles() then fills the home with
 * a few files, and saveJob() builds a four-item job over them on the application's context and
 * saves it. Folder and file names are English or German, chosen once from the system language. The
 * constructor must run before Qt reads the environment.
 */
#include "DemoHome.h"

#include "engine/BackupSet.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "engine/AppContext.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A fixed place, so that the paths in the pictures stay the same from one run to the next.
const QString Root = u"/tmp/quarvel-demo"_s;
// Marks the folder as ours: only such a folder is removed before a new run.
const QString Marker = u".quarvel-demo"_s;

// std::filesystem also removes files whose names are no UTF-8 text, which QDir cannot name.
bool removeFolder(const QString& path)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing, and a folder that does not
    // exist counts as success, which the first run relies on.
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), error);
    return !error;
}

void writeFile(const QString& path, const QByteArray& content)
{
    // Makes the parent folder first, so that nested demo paths can be written in one call.
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    // A short write counts as a failure as well.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw QvError(QvErr::FailedStep, u"Cannot write "_s + path);
}
} // namespace

DemoHome::DemoHome() : m_root(Root), m_german(QLocale::system().language() == QLocale::German)
{
    const QDir root(m_root);
    // Only a folder carrying the marker may be deleted; any other folder at this path stops the
    // run.
    if (root.exists() && !root.exists(Marker))
        throw QvError(QvErr::FailedStep, m_root + u" exists and is not a demo folder of this tool"_s);
    // Order matters: the old tree goes, making home() also makes the root, and only then is the
    // empty marker written into it.
    if (!removeFolder(m_root) || !QDir().mkpath(home()) || !QFile(root.filePath(Marker)).open(QIODevice::WriteOnly))
        throw QvError(QvErr::FailedStep, u"Cannot make a fresh "_s + m_root);

    // Creates each folder and points an environment variable at it, in the file system's encoding.
    const auto point = [this](const char* variable, const QString& relative) {
        const QString path = m_root + relative;
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    point("HOME", u"/home/anna"_s);
    point("XDG_DATA_HOME", u"/home/anna/.local/share"_s);
    point("XDG_CONFIG_HOME", u"/home/anna/.config"_s);
    point("XDG_CACHE_HOME", u"/home/anna/.cache"_s);
    point("XDG_RUNTIME_DIR", u"/run/user/1000"_s);
    point("TMPDIR", u"/tmp"_s);
    point("QV_SYSTEM_STATE_DIR", u"/var/lib"_s);
    // The XDG base directory rules expect the runtime folder to be open to its owner only.
    QFile::setPermissions(m_root + u"/run/user/1000"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

DemoHome::~DemoHome()
{
    removeFolder(m_root);
}

QString DemoHome::name(const char* english, const char* german) const
{
    return QString::fromUtf8(m_german ? german : english);
}

void DemoHome::writeFiles() const
{
    // English and German relative paths side by side; name() picks one of each pair.
    static const std::pair<const char*, const char*> files[] = {
        {"Documents/Letters/To the landlord.odt", "Dokumente/Briefe/An den Vermieter.odt"},
        {"Documents/Letters/Thank you Maria.odt", "Dokumente/Briefe/Danke Maria.odt"},
        {"Documents/Taxes 2025/Receipts.ods", "Dokumente/Steuern 2025/Belege.ods"},
        {"Documents/Taxes 2025/Return.pdf", "Dokumente/Steuern 2025/Erklärung.pdf"},
        {"Documents/Archive/Old notes.txt", "Dokumente/Archiv/Alte Notizen.txt"},
        {"Documents/Budget.ods", "Dokumente/Haushaltsbuch.ods"},
        {"Documents/CV.odt", "Dokumente/Lebenslauf.odt"},
        {"Pictures/Holidays 2025/Beach.jpg", "Bilder/Urlaub 2025/Strand.jpg"},
        {"Pictures/Holidays 2025/Harbour.jpg", "Bilder/Urlaub 2025/Hafen.jpg"},
        {"Pictures/Family/Birthday.jpg", "Bilder/Familie/Geburtstag.jpg"},
        {"Projects/Garden plan.odt", "Projekte/Gartenplan.odt"},
        {"Music/Playlist.m3u", "Musik/Playlist.m3u"},
    };
    for (const auto& [english, german] : files)
        writeFile(home() + u'/' + name(english, german), "Quarvel Backup demo\n");

    // A name that is no UTF-8 text: the run reports it instead of copying it under a mangled name.
    const QString pictures = home() + u'/' + name("Pictures", "Bilder");
    // The raw bytes are appended after encoding, so this name never passes through QString.
    const QByteArray odd = QFile::encodeName(pictures) + "/Scan-\xff\xfe.jpg";
    // POSIX open creates the file from raw bytes; it is left empty.
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw QvError(QvErr::FailedStep, u"Cannot write a file in "_s + pictures);
    ::close(fd);
}

QString DemoHome::saveJob(AppContext& ctx) const
{
    loadBackupSet(ctx, {}, true, false, {});
    // The items and exclusions below are written into the current job's table.
    Recordset& table = *ctx.job.table;
    const QString disk = m_root + u"/media/anna/BACKUP/"_s + name("Backup", "Sicherung") + u'/';
    const QString nas = m_root + u"/mnt/nas/"_s + name("Projects", "Projekte") + u"/[dddd]/"_s;

    JobItem documents;
    documents.backupFrom = home() + u'/' + name("Documents", "Dokumente") + u'/';
    documents.backupTo = disk;
    documents.includeSubFolders = true;
    documents.checked = true;
    documents.keepVersions = true;
    // addItem returns the new item's id, which names the row for that item's own exclusions.
    const qint32 documentsId = JobItems::addItem(table, documents);
    JobItems::setExclusionRows(table, JobItems::itemExclusionRowId(documentsId), {u'*' + name("Archive", "Archiv")});

    // Copies of documents share its destination, subfolder and checked settings, so only what
    // differs is set.
    JobItem pictures = documents;
    pictures.backupFrom = home() + u'/' + name("Pictures", "Bilder") + u'/';
    pictures.keepVersions = false;
    JobItems::addItem(table, pictures);

    JobItem projects = documents;
    projects.backupFrom = home() + u'/' + name("Projects", "Projekte") + u"/*.odt"_s;
    projects.backupTo = nas;
    projects.includeSubFolders = false;
    projects.preservePath = false;
    projects.zipFormat = ZipFormat::Zipped;
    JobItems::addItem(table, projects);

    // Based on pictures, so without versions, and left unchecked.
    JobItem music = pictures;
    music.backupFrom = home() + u'/' + name("Music", "Musik") + u'/';
    music.checked = false;
    JobItems::addItem(table, music);

    // These exclusions hold for the whole job rather than for one item.
    JobItems::setExclusionRows(table, JobItems::JobExclusionRowId, {u"*.tmp"_s, u"*/.cache/*"_s});
    setTaskProperty(table, u"CHK"_s, u"1"_s);
    setTaskProperty(table, u"SYNC"_s, u"1"_s);

    const QString folder = defaultJobFolder(ctx);
    QDir().mkpath(folder);
    const QString jobFile = folder + name("My files", "Meine Dateien") + u".qvb"_s;
    // saveBackupSet reports failure by its result, which is turned here into a QvError.
    if (!saveBackupSet(ctx, jobFile))
        throw QvError(QvErr::FailedStep, u"Cannot save "_s + jobFile);
    return jobFile;
}
