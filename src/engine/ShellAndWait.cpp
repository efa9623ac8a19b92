/*
 * Runs a program with no input and with its output forwarded to this process. It polls for the
 * program's end in 10 ms steps, so a cancel check and the event loop can run between the waits.
 */
#include "engine/ShellAndWait.h"

#include "platform/ProcessControl.h"
#include "util/EventYield.h"

#include <QProcess>

int shellAndWait(const QString& program, const QStringList& arguments, const ShellOptions& options)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (options.idlePriority)
        process.setChildProcessModifier([] { ProcessControl::lowerToIdlePriority(); });
    process.start();
    if (!process.waitForStarted())
        return -1;
    // Each round waits up to 10 ms for the end.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(10)) {
        if (options.cancelCheck && options.cancelCheck()) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (options.yieldEvents)
            EventYield::yieldIfDue();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
