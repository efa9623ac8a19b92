#include "engine/DestinationFolders.h"
#include "engine/JobSourceGuard.h"

#include "engine/DriveFull.h"
#include "engine/ShowMessage.h"
#include "engine/TapePath.h"
#include "platform/DirectoryReader.h"
#include "platform/FaultInjection.h"
#include "platform/FileMetadata.h"
#include "platform/MountTable.h"
#include "platform/TrustedLinks.h"
#include "util/AppContext.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
enum class Level { Folder, Missing, Other };

// What a level of a destination path (without a trailing "/") is. A symbolic link counts as the folder it
// points to only when it is trusted (TrustedLinks): a folder of the backup that someone replaced by a link is
// never written through.
Level levelOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? Level::Missing : Level::Other;
    if (S_ISLNK(st.st_mode) && (!TrustedLinks::isTrusted(st.st_uid) || ::stat(name.constData(), &st) != 0))
        return Level::Other;
    return S_ISDIR(st.st_mode) ? Level::Folder : Level::Other;
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// The source level k levels above folder ("/" when the source has fewer levels).
QString sourceLevel(const QString& folder, int k)
{
    QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    parts.resize(std::max<qsizetype>(parts.size() - k, 0));
    return u"/"_s + parts.join(u'/');
}

// Creates a level that copies the source folder sourceFolder: 0700 at first, then the source's owner, mode and
// ACL through the new folder's descriptor, so that it is never open to more people than the source.
int makeFolderLike(const QString& path, const QString& sourceFolder)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    const QByteArray parentName = QFile::encodeName(cut > 0 ? path.left(cut) : u"/"_s);
    const QByteArray name = QFile::encodeName(path.mid(cut + 1));
    const int parent = ::open(parentName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno;
    int error = 0;
    if (::mkdirat(parent, name.constData(), 0700) == 0) {
        const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0) {
            FileMetadata::copyFolderSecurity(sourceFolder, folder);
            ::close(folder);
        }
    } else if (errno != EEXIST) { // made at the same moment by someone else: left as it is
        error = errno;
    }
    ::close(parent);
    return error;
}

// Creates one level, like sourceFolder when given; the errno of a failure, 0 on success.
int makeFolder(const QString& path, const QString& sourceFolder)
{
    if (const int injected = FaultInjection::failure(FaultInjection::Point::MakeFolder, path))
        return injected;
    if (!sourceFolder.isEmpty())
        return makeFolderLike(path, sourceFolder);
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

// Creates the missing levels of path (ending in "/"): 0 when it is a folder now, else the errno of the level that
// could not be created (ENOTDIR for one that is no folder).
int createLevels(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp, const FolderSource& source)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString current = path.startsWith(u'/') ? u"/"_s : QString();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        current += parts[i];
        Level level = levelOf(current);
        if (level == Level::Missing) {
            const int above = int(parts.size() - 1 - i);
            const QString like = above < source.levels ? sourceLevel(source.folder, above) : QString();
            int error = makeFolder(current, like);
            while (isDiskFull(error) && ctx.run.FreeUpSpace && freeUp && freeUp())
                error = makeFolder(current, like);
            if (error != 0)
                return error;
            level = levelOf(current);
        }
        if (level != Level::Folder)
            return ENOTDIR;
        current += u'/';
    }
    return 0;
}
} // namespace

void IsValidPath(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp, const FolderSource& source)
{
    QString folder = path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (isTapeDestination(folder))
        return;
    for (;;) {
        const int error = createLevels(ctx, folder, freeUp, source);
        if (error == 0)
            break;
        const QString cannotCreate = ctx.tr(u"Verzeichnis konnte nicht erstellt werden:"_s);
        if (isDiskFull(error)) {
            const DriveFullAnswer answer = askDriveFull(ctx, folder, folder);
            if (answer == DriveFullAnswer::Retry)
                continue;
            if (answer == DriveFullAnswer::Stop) {
                ctx.run.CancelRequested = true;
                throw QvError(QvErr::NotCompatible, cannotCreate + u"\r\n\r\n"_s + folder);
            }
        }
        const QString root = MountTable::mediaRoot(folder);
        const QString text =
            QFileInfo::exists(root) ? cannotCreate : ctx.tr(u"Datenträger %1 ist nicht verfügbar."_s, {root});
        MessageRequest request;
        request.text = text + u"\r\n\r\n"_s + folder;
        request.windowText = text + u"\r\n"_s + folder + u"\r\n"_s;
        request.buttons = vb::SystemModal | vb::Critical | vb::AbortRetryIgnore;
        request.silentAnswer = vb::Ignore;
        const int answer = ShowMessage(ctx, request);
        if (answer == vb::Retry)
            continue;
        if (answer == vb::Abort)
            ctx.run.CancelRequested = true;
        throw QvError(QvErr::NotCompatible, text + u"\r\n\r\n"_s + folder);
    }
}

namespace {
int openFolderNoFollow(int parent, const char* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Removes everything in the open folder (which the reader takes over), relative to it and by the names' bytes:
// names that are not valid UTF-8 go too, and a symbolic link is removed as a link, never followed, even when
// an entry is replaced by one while the tree is removed.
bool removeContent(AppContext& ctx, int folder, bool allowCancel)
{
    DirectoryReader reader(folder);
    if (!reader.isOpen())
        return false;
    bool ok = true;
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        EventYield::yieldIfDue();
        if (allowCancel && ctx.run.CancelRequested)
            return false;
        const char* name = entry.rawName.constData();
        if (entry.kind == DirectoryReader::Kind::Folder) {
            if (!removeContent(ctx, openFolderNoFollow(reader.descriptor(), name), allowCancel) ||
                ::unlinkat(reader.descriptor(), name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(reader.descriptor(), name, 0) != 0) {
            ok = false;
        }
    }
    return ok;
}
} // namespace

bool RemoveDirectoryTree(AppContext& ctx, const QString& folder, bool allowCancel)
{
    if (touchesJobSource(ctx.run, folder)) {
        MessageRequest request;
        request.text =
            ctx.tr(u"Der Ordner %1 gehört zu einer Quelle dieses Auftrags und wird nicht gelöscht."_s, {folder});
        request.buttons = vb::Critical;
        ShowMessage(ctx, request);
        return false;
    }
    QByteArray base = QFile::encodeName(folder);
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    const int fd = openFolderNoFollow(AT_FDCWD, base.constData());
    if (fd < 0) {
        struct stat st {};
        if (errno == ENOENT)
            return true; // nothing to remove
        // A symbolic link in the folder's place goes as a link; what it points to stays.
        return ::lstat(base.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(base.constData()) == 0;
    }
    bool ok = removeContent(ctx, fd, allowCancel);
    if (allowCancel && ctx.run.CancelRequested)
        return false;
    if (::rmdir(base.constData()) != 0 && errno != ENOENT)
        ok = false;
    return ok;
}
