/*
 * Writes a desktop entry file from a DesktopLauncher's fields. execLine builds the Exec command:
 * each argument is quoted by execArgument, the program only where it holds a reserved character,
 * and every "%" is doubled. saveLink then escapes each value with entryValue, rejects an empty or
 * existing file name, writes the file whole and marks it executable.
 */
#include "platform/DesktopLauncher.h"

#include "platform/WholeFile.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// An argument of the Exec key: in double quotes (with ", `, $ and \ escaped) unless it is a plain word or switch.
QString execArgument(const QString& argument)
{
    // A word like "--verbose" or "/x" passes bare. "a b" becomes "a b" in double quotes.
    static const QRegularExpression plain(u"^/?[A-Za-z0-9_-]+$"_s);
    if (plain.match(argument).hasMatch())
        return argument;
    QString quoted = u"\""_s;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// A value of a desktop entry key: backslashes and line breaks escaped.
QString entryValue(const QString& text)
{
    QString value;
    for (QChar c : text) {
        if (c == u'\\')
            value += u"\\\\"_s;
        else if (c == u'\n')
            value += u"\\n"_s;
        else if (c == u'\r')
            continue;
        else
            value += c;
    }
    return value;
}
} // namespace

QString DesktopLauncher::desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString DesktopLauncher::execLine() const
{
    static const QRegularExpression reserved(uR"([\s"'\\><~|&;$*?#()`])"_s);
    // "/usr/bin/app" stays bare. "/opt/my app/run" contains a space, so it is quoted whole.
    QString line = path.contains(reserved) ? execArgument(path) : path;
    for (const QString& argument : arguments)
        line += u' ' + execArgument(argument);
    // This runs after the quoting, so "50%" inside quotes becomes "50%%" as well.
    line.replace(u'%', u"%%"_s); // a single "%" would start a field code
    return line;
}

void DesktopLauncher::saveLink(bool overwrite) const
{
    if (fileName.isEmpty())
        throw QvError(QvErr::BadFileName, u"Dateiname oder -nummer falsch"_s);
    if (!overwrite && QFileInfo::exists(fileName))
        throw QvError(QvErr::FileAlreadyExists, u"Datei existiert bereits"_s);
    // Name is written even when it is empty. Comment and Icon are written only when set.
    QString content = u"[Desktop Entry]\n"_s
                      u"Type=Application\n"_s
                      u"Version=1.0\n"_s
                      u"Name="_s +
                      entryValue(name) + u'\n';
    if (!description.isEmpty())
        content += u"Comment="_s + entryValue(description) + u'\n';
    // The command line is escaped again as a value, so every backslash execArgument added is
    // stored doubled: the argument a"b is written as "a\\"b".
    content += u"Exec="_s + entryValue(execLine()) + u'\n';
    if (!iconName.isEmpty())
        content += u"Icon="_s + entryValue(iconName) + u'\n';
    content += u"Terminal=false\n"_s;
    WholeFile::replace(fileName, content.toUtf8());
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
