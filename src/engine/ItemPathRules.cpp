/*
 * Checks an item's source and destination paths. Remote and tape destinations skip both checks.
 * Other destinations must be absolute, and are then compared with the source on their resolved
 * fixed parts: each path is cut at its first variable folder and at a file pattern in its last
 * name.
 */
#include "engine/ItemPathRules.h"

#include "engine/PathVariables.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "platform/PathContainment.h"
#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

namespace {

// Remote and tape destinations are checked elsewhere, so both checks here return empty for them.
bool hasOwnChecks(const QString& destination)
{
    return isRemoteBackupPath(destination) || isTapeDestination(destination);
}

// A destination that starts with a volume label, "[STICK]/Backup".
bool startsWithLabel(const QString& destination)
{
    return destination.startsWith(u'[') && destination.indexOf(u']') > 0;
}

// The path up to the folder of its first variable, and a source's file pattern taken off: the part every
// expansion of the path lies in.
QString fixedPart(QString path)
{
    if (const std::optional<VariableFolder> variableFolder = firstVariableFolder(path))
        path = variableFolder->parent;
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    if (path.indexOf(u'*', lastSlash) >= 0 || path.indexOf(u'?', lastSlash) >= 0)
        path.truncate(lastSlash + 1);
    return path;
}

} // namespace

QString destinationProblem(AppContext& ctx, const QString& expandedDestination)
{
    // An absolute destination needs no further check; a relative one falls through to the label
    // and relative-path messages.
    if (hasOwnChecks(expandedDestination) || expandedDestination.startsWith(u'/'))
        return {};
    // The label named in the message is the prefix up to and including the first "]", such as
    // "[STICK]".
    if (startsWithLabel(expandedDestination))
        return ctx.tr(u"Datenträger %1 ist nicht verfügbar."_s,
                      {expandedDestination.left(expandedDestination.indexOf(u']') + 1)});
    return ctx.tr(u"Das Ziel ist kein vollständiger Pfad. Geben Sie den ganzen Pfad ab \"/\" an:[newline]%1"_s,
                  {expandedDestination});
}

QString overlapProblem(AppContext& ctx, const QString& source, const QString& destination)
{
    if (hasOwnChecks(destination))
        return {};
    const QString sourcePart = fixedPart(source);
    const QString destinationPart = fixedPart(destination);
    // A part that is still relative cannot be resolved on disk, so no overlap is reported for it.
    if (!sourcePart.startsWith(u'/') || !destinationPart.startsWith(u'/'))
        return {};
    const QString realSource = PathContainment::resolved(sourcePart);
    const QString realDestination = PathContainment::resolved(destinationPart);
    const bool destinationInSource = PathContainment::isAtOrBelow(realDestination, realSource);
    // A destination cut at its variable lies below the part that is left, and holds the source only when the
    // variable can name the source's folder there.
    const std::optional<VariableFolder> variableFolder = firstVariableFolder(destination);
    // A destination with a variable that already lies in the source counts only as inside the
    // source, so it never gets the same-place message.
    bool sourceInDestination =
        !(variableFolder && destinationInSource) && PathContainment::isAtOrBelow(realSource, realDestination);
    // Only a source strictly below the cut destination is tested, so equal paths keep the overlap;
    // "/b/2024/x" under "/b" tests "2024" against the variable's pattern.
    if (sourceInDestination && variableFolder && realSource.startsWith(realDestination + u'/')) {
        const QString sourceFolder = realSource.sliced(realDestination.size() + 1).section(u'/', 0, 0);
        sourceInDestination = folderNameCanBeProduced(ctx, variableFolder->pattern, sourceFolder);
    }
    if (destinationInSource && sourceInDestination)
        return ctx.tr(u"Quelle und Ziel sind derselbe Ort. Bitte wählen Sie ein anderes Ziel:[newline]%1[newline]%2"_s,
                      {source, destination});
    if (sourceInDestination)
        return ctx.tr(
            u"Die Quelle liegt im Ziel. Die Sicherung würde ihre eigene Quelle verändern:[newline]Quelle: %1[newline]Ziel: %2"_s,
            {source, destination});
    if (destinationInSource)
        return ctx.tr(
            u"Das Ziel liegt in der Quelle. Die Sicherung würde sich selbst sichern:[newline]Quelle: %1[newline]Ziel: %2"_s,
            {source, destination});
    return {};
}

QString enteredItemProblem(AppContext& ctx, const QString& source, const QString& destination)
{
    const QString expanded = expandDestinationDates(ctx, destination);
    // A label destination may be entered while its medium is absent, so only the overlap check
    // applies to it.
    if (!startsWithLabel(expanded)) {
        if (QString problem = destinationProblem(ctx, expanded); !problem.isEmpty())
            return problem;
    }
    return overlapProblem(ctx, source, expanded);
}
