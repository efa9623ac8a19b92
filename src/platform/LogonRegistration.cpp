/*
 * Builds the paths of the XDG autostart entry and of the systemd user unit, writes and enables
 * that unit, and deletes all three. installUserUnit keeps an existing unit whose ExecStart program
 * is still executable and otherwise writes it anew. It then adds the enabling symlink only when
 * nothing is at the link path.
 */
#include "platform/LogonRegistration.h"

#include "platform/AppFolders.h"
#include "platform/ErrnoMap.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 MaxUnitBytes = 1 << 16;

// A word of a unit file's command line: in double quotes, with the characters systemd reads specially escaped
// ("%" starts a specifier, "$" a variable).
QString unitWord(const QString& word)
{
    QString quoted = u"\""_s;
    for (const QChar c : word) {
        // A backslash or quote gets a backslash before it, and "%" and "$" are doubled, so 50%$x
        // becomes "50%%$$x" inside the quotes.
        if (c == u'\\' || c == u'"')
            quoted += u'\\';
        else if (c == u'%' || c == u'$')
            quoted += c;
        quoted += c;
    }
    return quoted + u'"';
}

// The program an existing unit starts (its ExecStart's first word), or "" when it names none.
QString unitProgram(const QByteArray& unit)
{
    // The first ExecStart line wins. Its prefix characters are skipped, then it takes either a
    // double-quoted word with backslash escapes (group 1) or a bare word up to whitespace (group
    // 2).
    static const QRegularExpression execStart(
        uR"re(^ExecStart=[-@:+!]*"((?:[^"\\]|\\.)*)"|^ExecStart=[-@:+!]*(\S+))re"_s,
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = execStart.match(QString::fromUtf8(unit));
    if (!match.hasMatch())
        return {};
    QString program = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
    // Undoes unitWord: backslash escapes first, then the doubled "%" and "$", so the quoted text
    // a\"b%% gives a"b%.
    program.replace(QRegularExpression(uR"(\\(.))"_s), u"\\1"_s);
    return program.replace(u"%%"_s, u"%"_s).replace(u"$$"_s, u"$"_s);
}
} // namespace

namespace LogonRegistration {

QString autostartEntryPath(const QString& title)
{
    return AppFolders::xdgConfigHome() + u"autostart/"_s + title + u".desktop"_s;
}

QString userUnitPath()
{
    return AppFolders::xdgConfigHome() + u"systemd/user/quarvel-backup.service"_s;
}

QString userUnitLinkPath()
{
    return AppFolders::xdgConfigHome() + u"systemd/user/graphical-session.target.wants/quarvel-backup.service"_s;
}

bool installUserUnit(const QString& program, const QStringList& arguments, const QString& description)
{
    bool changed = false;
    const QString unitPath = userUnitPath();
    const std::optional<QByteArray> existing =
        QFileInfo::exists(unitPath) ? WholeFile::read(unitPath, MaxUnitBytes) : std::nullopt;
    // A missing or unreadable unit, or one that names no program, leaves an empty path that is not
    // executable, so the unit is written anew.
    if (!existing || !QFileInfo(unitProgram(*existing)).isExecutable()) {
        QString command = unitWord(program);
        for (const QString& argument : arguments)
            command += u' ' + unitWord(argument);
        QString title = description;
        // The description is kept to one line, and a "%" in it is doubled so systemd does not read
        // it as a specifier.
        title.replace(u'\n', u' ').replace(u'%', u"%%"_s);
        const QString unit = u"[Unit]\nDescription="_s + title +
                             u"\nPartOf=graphical-session.target\nAfter=graphical-session.target\n\n"
                             u"[Service]\nExecStart="_s +
                             command + u"\n\n[Install]\nWantedBy=graphical-session.target\n"_s;
        if (!QDir().mkpath(QFileInfo(unitPath).path()))
            ErrnoMap::throwSystemError(EACCES);
        WholeFile::replace(unitPath, unit.toUtf8());
        changed = true;
    }
    const QString link = userUnitLinkPath();
    // isSymLink catches a dangling link, which exists() misses because it follows links. Any link
    // or file already there counts as enabled and is left alone.
    if (QFileInfo(link).isSymLink() || QFileInfo::exists(link))
        return changed;
    if (!QDir().mkpath(QFileInfo(link).path()))
        ErrnoMap::throwSystemError(EACCES);
    if (::symlink(QFile::encodeName(unitPath).constData(), QFile::encodeName(link).constData()) != 0)
        ErrnoMap::throwSystemError(errno);
    return true;
}

void removeAll(const QString& title)
{
    QFile::remove(autostartEntryPath(title));
    QFile::remove(userUnitLinkPath());
    QFile::remove(userUnitPath());
}

} // namespace LogonRegistration
