/*
 * Runs a restore from command-line arguments. parse turns them into a Request, the location's
 * source is listed at its root, and the wanted paths become Nodes through findNode. A RestoreRun
 * then checks every node's place and the target before it restores each node. The report is
 * printed line by line with a summary, and the outcome is mapped to an exit code. Paths that are
 * not found are collected apart from the run's failures and merged into the failure lines and the
 * count.
 */
#include "restore/CommandLineRestore.h"

#include "engine/AppContext.h"
#include "engine/HistorizedVersions.h"
#include "restore/BackupLocation.h"
#include "restore/PasswordCandidates.h"
#include "restore/RestoreRun.h"
#include "util/QvError.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// NotAllRestored and WrongArguments share the value 2.
constexpr int AllRestored = 0;
constexpr int NotRun = 1;
constexpr int NotAllRestored = 2;
constexpr int WrongArguments = 2;

struct Request {
    QString location;
    RestoreOptions options;
    QStringList paths;
};

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream); // one write per buffer, not per line, when the output is no terminal
}

std::optional<QDateTime> parseDate(const QString& text)
{
    // Tries the form with minutes first, then the one with seconds; surrounding blanks are
    // trimmed.
    for (const QString& format : {u"yyyy-MM-dd HH:mm"_s, u"yyyy-MM-dd HH:mm:ss"_s}) {
        const QDateTime date = QDateTime::fromString(text.trimmed(), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

// A path of the backup relative to the location: no leading "/", no "." or ".." part.
bool isRelativeBackupPath(const QString& path)
{
    if (path.startsWith(u'/'))
        return false;
    // Empty parts from doubled or trailing slashes are ignored, so "a//b/" passes, while "" does
    // not.
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        if (part == u"."_s || part == u".."_s)
            return false;
    return !path.split(u'/', Qt::SkipEmptyParts).isEmpty();
}

// The request, or the message that says what is wrong with the arguments.
std::optional<Request> parse(AppContext& ctx, const QStringList& arguments, QString& problem)
{
    Request request;
    // Without --overwrite an existing file is kept.
    request.options.overwrite = OverwriteRule::Never;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == u"--date"_s) {
            // value() answers an empty string past the end, so a trailing --date fails as an
            // invalid date instead of reading out of range.
            const std::optional<QDateTime> date = parseDate(arguments.value(++i));
            if (!date) {
                problem =
                    ctx.tr(u"Ungültiges Datum \"%1\". Erwartet wird \"JJJJ-MM-TT HH:MM\"."_s, {arguments.value(i)});
                return std::nullopt;
            }
            request.options.date = date;
        } else if (arg == u"--to"_s) {
            const QString target = arguments.value(++i);
            if (target.isEmpty()) {
                problem = ctx.tr(u"Nach --to fehlt das Zielverzeichnis."_s);
                return std::nullopt;
            }
            // A relative target is resolved against the working directory at parse time.
            request.options.targetFolder = QDir::current().absoluteFilePath(target);
        } else if (arg == u"--overwrite"_s) {
            request.options.overwrite = OverwriteRule::Always;
        } else if (arg.startsWith(u"--"_s)) {
            problem = ctx.tr(u"Unbekannter Schalter %1 für --restore."_s, {arg});
            return std::nullopt;
        } else if (request.location.isEmpty()) {
            request.location = arg;
        } else if (!isRelativeBackupPath(arg)) {
            problem =
                ctx.tr(u"Der Pfad %1 muss relativ zum Sicherungsort sein und darf weder \".\" noch \"..\" enthalten."_s,
                       {arg});
            return std::nullopt;
        } else {
            // Trailing slashes are stripped, so "docs/" is looked up as "docs".
            request.paths << QString(arg).remove(QRegularExpression(u"/+$"_s));
        }
    }
    if (request.location.isEmpty()) {
        problem = ctx.tr(u"Bitte den Sicherungsort angeben: qvsafe --restore ORT [--date \"JJJJ-MM-TT HH:MM\"] "
                         u"[--to ORDNER] [--overwrite] [PFAD...]"_s);
        return std::nullopt;
    }
    return request;
}

// A node to restore: a file, or a folder with all below it.
struct Node {
    QString relative;
    bool folder = false;
};

// The node named by its relative path, looked up in its folder of the backup. Throws QvError 53 when it is not there.
Node findNode(BackupSource& source, const QString& relative)
{
    // For example, "a/b/c.txt" looks for "c.txt" in "a/b". "c.txt" has no slash, so slash + 1 is 0
    // and the name is looked for at the location.
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : relative.left(slash);
    const QString name = relative.mid(slash + 1);
    for (const BackupSource::Entry& entry : source.list(folder))
        if (entry.name == name)
            return {relative, entry.kind == BackupSource::EntryKind::Folder};
    throw QvError(QvErr::NotFound, source.pathOf(relative));
}
} // namespace

int runCommandLineRestore(AppContext& ctx, const QStringList& arguments, std::FILE* out)
{
    QString problem;
    const std::optional<Request> request = parse(ctx, arguments, problem);
    if (!request) {
        print(stderr, problem);
        return WrongArguments;
    }
    const std::unique_ptr<BackupSource> source = BackupLocation::sourceFor(ctx, request->location);
    std::vector<BackupSource::Entry> roots;
    try {
        // Listing the root first proves that the location can be read, and it gives the nodes for
        // a restore without paths.
        roots = source->list(QString());
    } catch (const QvError& error) {
        print(stderr, ctx.tr(u"Der Sicherungsort %1 kann nicht gelesen werden: %2"_s,
                             {request->location, error.description()}));
        return NotRun;
    }

    std::vector<Node> nodes;
    QStringList missing;
    if (request->paths.isEmpty()) {
        // Without paths, every root folder and every root file that is no historized copy is
        // restored.
        for (const BackupSource::Entry& entry : roots)
            if (entry.kind == BackupSource::EntryKind::Folder || !isHistorizedCopyName(u'/' + entry.name))
                nodes.push_back({entry.name, entry.kind == BackupSource::EntryKind::Folder});
    }
    for (const QString& path : request->paths) {
        try {
            // A missing path does not stop the others; it is reported among the failures at the
            // end.
            nodes.push_back(findNode(*source, path));
        } catch (const QvError& error) {
            missing << ctx.tr(u"%1: nicht in der Sicherung gefunden"_s, {error.description()});
        }
    }

    // Every node and the target are checked before anything is written.
    PasswordCandidates passwords;
    RestoreRun run(ctx, *source, passwords, request->options);
    for (const Node& node : nodes) {
        if (const QString problem = run.placeProblem(node.relative, node.folder); !problem.isEmpty()) {
            print(stderr, problem);
            return WrongArguments;
        }
    }
    // The target is opened only to check it before the run; without nodes or without --to there is
    // nothing to check.
    if (!nodes.empty() && !request->options.targetFolder.isEmpty()) {
        try {
            ConfinedFolder::open(request->options.targetFolder, true);
        } catch (const QvError& error) {
            print(stderr, ctx.tr(u"Das Zielverzeichnis kann nicht verwendet werden: %1"_s, {error.description()}));
            return NotRun;
        }
    }
    for (const Node& node : nodes) {
        if (node.folder)
            run.restoreFolder(node.relative, node.relative.mid(node.relative.lastIndexOf(u'/') + 1));
        else
            run.restoreFile(node.relative);
    }
    run.finishFolders();

    const RestoreReport& report = run.report();
    for (const QString& path : report.restored)
        print(out, ctx.tr(u"Wiederhergestellt: %1"_s, {path}));
    for (const QString& path : report.kept)
        print(out, ctx.tr(u"Beibehalten (existiert bereits): %1"_s, {path}));
    // Missing paths are added to the run's failures here and in the summary count.
    for (const QString& failure : report.failed + missing)
        print(out, ctx.tr(u"Fehler: %1"_s, {failure}));
    print(out, ctx.tr(u"%1 wiederhergestellt, %2 beibehalten, %3 fehlgeschlagen."_s,
                      {QString::number(report.restored.size()), QString::number(report.kept.size()),
                       QString::number(report.failed.size() + missing.size())}));
    // A cancel outranks partial success and answers 1.
    if (report.cancelled) {
        print(out, ctx.tr(u"Die Wiederherstellung wurde abgebrochen."_s));
        return NotRun;
    }
    return report.allRestored() && missing.isEmpty() ? AllRestored : NotAllRestored;
}
