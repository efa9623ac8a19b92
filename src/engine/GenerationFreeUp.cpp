#include "engine/GenerationFreeUp.h"

#include "engine/RemoteBackupPath.h"
#include "util/AppContext.h"
#include "util/EventYield.h"
#include "util/Like.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Every "[...]" part replaced by "*".
QString bracketsToWildcards(const QString& path)
{
    QString result;
    qsizetype i = 0;
    while (i < path.size()) {
        const qsizetype close = path.at(i) == u'[' ? path.indexOf(u']', i + 1) : -1;
        if (close < 0) {
            result += path.at(i++);
            continue;
        }
        result += u'*';
        i = close + 1;
    }
    return result;
}
} // namespace

bool fctOptionFreeUpDeleteDirectories(AppContext& ctx, const QString& enteredDestination,
                                      const QString& currentDestination,
                                      const std::function<bool(const QString&)>& removeDirectoryTree)
{
    try {
        if (isRemoteBackupPath(enteredDestination))
            return false;
        QString d = bracketsToWildcards(withoutTrailingSlash(enteredDestination));
        const qsizetype star = d.indexOf(u'*');
        if (star < 0)
            return false;
        const qsizetype endOfComponent = d.indexOf(u'/', star);
        if (endOfComponent >= 0)
            d.truncate(endOfComponent);
        const qsizetype lastSlash = d.lastIndexOf(u'/');
        const QString parent = d.left(std::max<qsizetype>(lastSlash, 0));
        const QString pattern = d.mid(lastSlash + 1);
        // Generations directly below "/" or below a relative or unresolved place ("[LABEL]") are never
        // deleted: every folder there would match.
        if (!parent.startsWith(u'/') || parent.contains(u'*'))
            return false;

        const QStringList generations = DirReadFiles(ctx, parent, pattern);
        if (generations.isEmpty())
            return false;
        // The folder being written now, and a generation folder above it, stay.
        const QString current = withoutTrailingSlash(currentDestination).toLower() + u'/';
        const auto isCurrent = [&](const QString& name) {
            return current.startsWith((parent + u'/' + name + u'/').toLower());
        };
        QString victim;
        if (!isCurrent(generations.at(0)))
            victim = generations.at(0);
        else if (generations.size() > 1)
            victim = generations.at(1);
        else
            return false;

        ctx.ui.setStatusText(ctx.tr(u"Lösche Verzeichnis auf dem Zieldatenträger: %1"_s, {victim}));
        EventYield::yieldIfDue();
        return removeDirectoryTree(parent + u'/' + victim + u'/');
    } catch (const std::exception&) {
        return false;
    }
}

QStringList DirReadFiles(AppContext& ctx, const QString& sDirectory, const QString& p_sLike)
{
    struct Generation {
        qint64 modified;
        QString name;
    };
    QList<Generation> found;
    const std::optional<Like> like = Like::compile(p_sLike);
    if (!like)
        return {};
    const QFileInfoList entries =
        QDir(sDirectory).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        EventYield::yieldIfDue();
        if (ctx.run.CancelRequested)
            return {};
        if (entry.isSymLink() || !like->matches(entry.fileName()))
            continue;
        found.append({entry.lastModified().toSecsSinceEpoch(), entry.fileName()});
    }
    std::sort(found.begin(), found.end(), [](const Generation& a, const Generation& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
    });
    QStringList names;
    names.reserve(found.size());
    for (const Generation& generation : found)
        names.append(generation.name);
    return names;
}

QString fctPathRemoveVariabledDirectory(const QString& p_sPath, bool& p_blnRetChanged)
{
    p_blnRetChanged = false;
    const qsizetype open = p_sPath.indexOf(u'[');
    if (open < 0 || isRemoteBackupPath(p_sPath.mid(open)) || p_sPath.indexOf(u']', open + 1) < 0)
        return p_sPath;
    p_blnRetChanged = true;
    return p_sPath.left(p_sPath.lastIndexOf(u'/', open) + 1);
}
