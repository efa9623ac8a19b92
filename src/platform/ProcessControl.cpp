/*
 * Finds processes by scanning /proc and sends SIGTERM to those whose executable name matches. The
 * running process is skipped, and so are, unless run as root, processes of other users.
 * ProcessList::system() wraps this behind an overridable interface.
 */
#include "platform/ProcessControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QString executableName(const QString& pid)
{
    // The link to the executable; its target may end in " (deleted)" after an upgrade.
    QString target = QFile::symLinkTarget(u"/proc/"_s + pid + u"/exe"_s);
    // " (deleted)" is ten characters.
    if (target.endsWith(u" (deleted)"_s))
        target.chop(10);
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    // Used when the exe link gives no target.
    QFile comm(u"/proc/"_s + pid + u"/comm"_s); // kernel threads and processes we may not inspect
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}
} // namespace

ProcessList& ProcessList::system()
{
    class SystemProcesses final : public ProcessList {
    public:
        // The system instance only forwards to ProcessControl, so another ProcessList can stand in
        // for it.
        int terminateNamed(const QString& exeName) override { return ProcessControl::terminateProcessesNamed(exeName); }
    };
    static SystemProcesses processes;
    return processes;
}

namespace ProcessControl {

int terminateProcessesNamed(const QString& exeName)
{
    const pid_t self = ::getpid();
    const uid_t me = ::getuid();
    int signalled = 0;
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : pids) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || pid == self)
            continue;
        struct stat st {};
        // The owner of /proc/<pid> is the process's user.
        if (::stat(QFile::encodeName(u"/proc/"_s + entry).constData(), &st) != 0)
            continue;
        // With uid 0, processes of every user are considered.
        if (me != 0 && st.st_uid != me)
            continue;
        if (executableName(entry).compare(exeName, Qt::CaseInsensitive) != 0)
            continue;
        // Only signals that were delivered are counted; the function does not wait for the
        // processes to end.
        if (::kill(pid, SIGTERM) == 0)
            ++signalled;
    }
    return signalled;
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

void lowerToIdlePriority()
{
    // 19 is the highest niceness, the lowest scheduling priority; the result is deliberately
    // ignored.
    [[maybe_unused]] const int ignored = ::nice(19);
}

} // namespace ProcessControl
