#include "engine/DestinationFolders.h"

#include "engine/ShowMessage.h"
#include "engine/TapePath.h"
#include "platform/DirectoryReader.h"
#include "platform/MountTable.h"
#include "util/AppContext.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
bool isFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates one level; the errno of a failure, 0 on success.
int makeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

// Creates the missing levels of path; false when one could not be created.
bool createLevels(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp)
{
    QString current = path.startsWith(u'/') ? u"/"_s : QString();
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        current += part + u'/';
        if (isFolder(current))
            continue;
        int error = makeFolder(current);
        while ((error == ENOSPC || error == EDQUOT) && ctx.run.FreeUpSpace && freeUp && freeUp())
            error = makeFolder(current);
        if (error != 0)
            return false;
    }
    return true;
}
} // namespace

void IsValidPath(AppContext& ctx, const QString& path, const std::function<bool()>& freeUp)
{
    QString folder = path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (isTapeDestination(folder))
        return;
    while (!createLevels(ctx, folder, freeUp) || !isFolder(folder)) {
        const QString root = MountTable::mediaRoot(folder);
        const QString text = QFileInfo::exists(root) ? ctx.tr(u"Verzeichnis konnte nicht erstellt werden:"_s)
                                                     : ctx.tr(u"Datenträger %1 ist nicht verfügbar."_s, {root});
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
// Works on the name bytes, so that names that are not valid UTF-8 are removed too.
bool removeTree(AppContext& ctx, const QByteArray& folder, bool allowCancel)
{
    bool ok = true;
    {
        DirectoryReader reader(folder);
        DirectoryReader::Entry entry;
        while (reader.next(entry)) {
            EventYield::yieldIfDue();
            if (allowCancel && ctx.run.CancelRequested)
                return false;
            const QByteArray path = folder + entry.rawName;
            if (entry.kind == DirectoryReader::Kind::Folder) {
                if (!removeTree(ctx, path + '/', allowCancel))
                    ok = false;
            } else if (::unlink(path.constData()) != 0) {
                ok = false;
            }
        }
    }
    if (::rmdir(folder.constData()) != 0 && errno != ENOENT)
        ok = false;
    return ok;
}
} // namespace

bool RemoveDirectoryTree(AppContext& ctx, const QString& folder, bool allowCancel)
{
    QByteArray base = QFile::encodeName(folder);
    if (!base.endsWith('/'))
        base += '/';
    return removeTree(ctx, base, allowCancel);
}
