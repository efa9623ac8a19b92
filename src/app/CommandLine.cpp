/*
 * Turns the program's command line into a CommandLine value and builds what follows from it.
 * splitCommandLine breaks the text into arguments at spaces outside quotes. parseCommandLine reads
 * switches and the job file from those arguments, or takes the whole line as a job name when no
 * switch appears. withAbsoluteItemPaths and itemToAdd then turn the /add values into the item to
 * add. unknownProgramOption checks "--" options, and joinArguments builds one line from a list of
 * arguments.
 */
#include "app/CommandLine.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
QString withJobExtension(const QString& name)
{
    // Case-sensitive: "job.QVB" becomes "job.QVB.qvb".
    return name.right(4) == u".qvb"_s ? name : name + u".qvb"_s;
}
QString absoluteItemPath(const QString& path, const QString& currentFolder)
{
    // Empty, absolute, "["-prefixed and "://" paths are returned as they are.
    if (path.isEmpty() || path.startsWith(u'/') || path.startsWith(u'[') || path.contains(u"://"_s))
        return path;
    // cleanPath resolves "." and ".." and drops a trailing slash: "x/../y/" in "/home/a" gives
    // "/home/a/y", and the slash is put back just below.
    QString absolute = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(path));
    if (path.endsWith(u'/') && !absolute.endsWith(u'/'))
        absolute += u'/';
    return absolute;
}
} // namespace

CommandLine withAbsoluteItemPaths(CommandLine commandLine, const QString& currentFolder)
{
    commandLine.addSource = absoluteItemPath(commandLine.addSource, currentFolder);
    commandLine.addDestination = absoluteItemPath(commandLine.addDestination, currentFolder);
    return commandLine;
}

QStringList splitCommandLine(const QString& commandLine)
{
    QString text;
    text.reserve(commandLine.size());
    bool insideQuotes = false;
    // A space outside quotes becomes "|", and a quote toggles the state. `a "b c"  d` becomes
    // `a|"b c"||d`.
    for (QChar c : commandLine) {
        if (c == u'"')
            insideQuotes = !insideQuotes;
        text += (c == u' ' && !insideQuotes) ? QChar(u'|') : c;
    }
    // The quotes then become "|" too and runs are collapsed, so `a|"b c"||d` ends as ["a", "b c",
    // "d"]. A leading space leaves an empty first element, which the parser skips.
    text.replace(u'"', u'|');
    while (text.contains(u"||"_s))
        text.replace(u"||"_s, u"|"_s);
    return text.split(u'|');
}

CommandLine parseCommandLine(const QString& commandLine)
{
    CommandLine result;
    // Both hold only when the whole line is exactly that word, in lower case.
    result.uninstall = commandLine == u"/uninstall"_s;
    result.svcinit = commandLine == u"/svcinit"_s;

    const QStringList args = splitCommandLine(commandLine);
    bool anySwitch = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.isEmpty())
            continue;
        // Switches are matched regardless of case.
        const QString lower = arg.toLower();
        bool* flag = nullptr;
        if (lower == u"/silent"_s)
            flag = &result.silent;
        else if (lower == u"/start"_s)
            flag = &result.start;
        else if (lower == u"/close"_s)
            flag = &result.close;
        else if (lower == u"/zip"_s)
            flag = &result.zip;
        else if (lower == u"/encrypt"_s)
            flag = &result.encrypt;
        else if (lower == u"/direct"_s)
            flag = &result.direct;
        else if (lower == u"/chk"_s)
            flag = &result.chk;
        else if (lower == u"/edit"_s)
            flag = &result.edit;
        if (flag) {
            *flag = true;
            anySwitch = true;
            continue;
        }
        // /add takes the next two non-empty arguments, which are empty when missing, and ends
        // parsing, so nothing after them is read.
        if (lower == u"/add"_s) {
            result.add = true;
            anySwitch = true;
            QStringList values;
            for (qsizetype j = i + 1; j < args.size() && values.size() < 2; ++j)
                if (!args[j].isEmpty())
                    values << args[j];
            result.addSource = values.value(0);
            result.addDestination = values.value(1);
            break;
        }
        if (lower == u"/uninstall"_s || lower == u"/svcinit"_s) {
            anySwitch = true; // recognised, but they act only as the whole command line
            continue;
        }
        // Only the first argument that is not a switch becomes the job file.
        if (result.jobFile.isEmpty())
            result.jobFile = withJobExtension(arg);
    }
    // With no switch, the whole line without quotes is the job name, so "My Job" unquoted gives
    // "My Job.qvb" and not just "My".
    if (!anySwitch) {
        QString whole = commandLine;
        whole.remove(u'"');
        whole = whole.trimmed();
        result.jobFile = whole.isEmpty() ? QString() : withJobExtension(whole);
    }
    return result;
}

QString unknownProgramOption(const QStringList& arguments)
{
    static const QStringList known{u"--console"_s, u"--demo"_s,     u"--help"_s, u"--version"_s,
                                   u"--restore"_s, u"--settings"_s, u"--prune"_s};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Everything after a command option belongs to that command and is not checked.
        if (arg == u"--restore"_s || arg == u"--settings"_s || arg == u"--prune"_s)
            break; // the rest are the command's own arguments
        // --demo takes the next argument as its value, which is skipped.
        if (arg == u"--demo"_s)
            ++i;
        else if (arg.startsWith(u"--"_s) && !known.contains(arg))
            return arg;
    }
    return {};
}

QString joinArguments(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& arg : arguments)
        parts << ((arg.contains(u' ') && !arg.contains(u'"')) ? u'"' + arg + u'"' : arg);
    return parts.join(u' ');
}

ItemToAdd itemToAdd(const CommandLine& commandLine)
{
    // The whole path is kept unless /direct was given.
    return ItemToAdd{.source = commandLine.addSource,
                     .destination = commandLine.addDestination,
                     .keepWholePath = !commandLine.direct,
                     .encrypt = commandLine.encrypt,
                     .zip = commandLine.zip,
                     .verify = commandLine.chk};
}
