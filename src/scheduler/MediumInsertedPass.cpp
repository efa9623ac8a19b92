/*
 * Fires the medium-inserted definitions for each newly mounted medium. mediumInserted() queues the
 * medium, and runPending() works off the queue one medium at a time, skipping media that are no
 * longer mounted. For each medium, runDefinitions() walks its own copy of the definitions cursor
 * and filters by kind, activity, place and label. It marks the row running, then starts the job
 * either as its file says or, through runAdjusted(), after pointing the loaded job's destinations
 * at the medium. The running mark and the last start are written back when each run ends.
 */
#include "scheduler/MediumInsertedPass.h"

#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "engine/PointDestinations.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/ScheduleRules.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QDir>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
bool placeMatches(const QString& place, const QString& mountPoint)
{
    // An empty place never matches, and paths are compared after cleanPath, so "/media/usb/"
    // equals "/media/usb".
    return place.compare(u"all"_s, Qt::CaseInsensitive) == 0 ||
           (!place.isEmpty() && QDir::cleanPath(place) == QDir::cleanPath(mountPoint));
}
} // namespace

MediumInsertedPass::MediumInsertedPass(AppContext& ctx, MediumPassHooks hooks) : m_ctx(ctx), m_hooks(std::move(hooks))
{
}

void MediumInsertedPass::mediumInserted(const InsertedMedium& medium)
{
    queue(medium);
    runPending();
}

void MediumInsertedPass::runPending()
{
    // The medium stays queued, and a later runPending() call after the run in progress picks it
    // up.
    if (m_running || m_ctx.run.backupRunning)
        return;
    m_running = true;
    // Reset even when a run throws, so a later call can work off the queue again.
    const auto done = qScopeGuard([this] { m_running = false; });
    while (!m_pending.isEmpty()) {
        const InsertedMedium medium = m_pending.takeFirst();
        if (m_ctx.mounts().isMountPoint(medium.mountPoint))
            runDefinitions(medium);
    }
}

void MediumInsertedPass::runDefinitions(const InsertedMedium& medium)
{
    // A cursor of its own: runs yield to the event loop, and a reload may replace the table meanwhile.
    for (auto row = m_ctx.autoBackups->clone(); !row->eof(); row->moveNext()) {
        ScheduleRow schedule = readScheduleRow(*row);
        if (schedule.mode != int(TriggerKind::MediumInserted) || !schedule.active)
            continue;
        if (!placeMatches(row->field(col::sOption1).toString(), medium.mountPoint))
            continue;
        const QString driveName = row->field(col::DriveName).toString();
        if (!driveName.isEmpty() && driveName.compare(medium.label, Qt::CaseInsensitive) != 0)
            continue;
        if (schedule.running)
            continue;
        schedule.running = true;
        // Stored before the job starts, so the mark is in the row for the whole run.
        writeScheduleRow(*row, schedule);
        // Cleared after a failed run too, or the definition would never start again.
        const auto ended = qScopeGuard([&] { writeScheduleRow(*row, afterGuardedRun(schedule, m_ctx.clock.now())); });
        const QString jobFile = row->field(col::File).toString();
        if (row->field(col::AdjustPath).toBool() && !driveName.isEmpty())
            runAdjusted(jobFile, medium.mountPoint);
        else
            m_hooks.runJob(jobFile);
    }
}

void MediumInsertedPass::runAdjusted(const QString& jobFile, const QString& mountPoint)
{
    if (!loadBackupSet(m_ctx, jobFile, false, true, QString())) {
        m_hooks.runJob(jobFile);
        return;
    }
    try {
        pointDestinationsToDrive(*m_ctx.job.table, mountPoint, m_ctx.mounts());
    } catch (const QvError& error) {
        qWarning("qvsafe: the job %s runs unchanged: %s", qPrintable(jobFile), qPrintable(error.description()));
        m_hooks.runJob(jobFile);
        return;
    }
    m_hooks.runOpenedJob(jobFile);
}
