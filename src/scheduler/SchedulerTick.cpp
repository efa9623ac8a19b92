#include "scheduler/SchedulerTick.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "scheduler/AutoBackupChangeStamp.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoBackupReload.h"
#include "scheduler/DefinitionById.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/ScheduleRules.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
constexpr qint64 StampCheckSeconds = 12;
} // namespace

SchedulerTick::SchedulerTick(AppContext& ctx, SchedulerHooks hooks) : m_ctx(ctx), m_hooks(std::move(hooks))
{
    m_timer.setInterval(IntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

SchedulerTick::~SchedulerTick() = default;

void SchedulerTick::start()
{
    m_timer.start();
}

void SchedulerTick::stop()
{
    m_timer.stop();
}

void SchedulerTick::tick()
{
    if (m_depth > 0 && !m_inRun)
        return;
    const QScopedValueRollback depth(m_depth, m_depth + 1);
    const QScopedValueRollback inRun(m_inRun, false);
    try {
        const QDateTime now = m_ctx.clock.now();
        checkChangeStamp(now);
        scan(now);
    } catch (const QvError& error) {
        showWorkError(m_ctx, FailedWork::ScheduleCheck, error.number(), error.description());
    }
}

void SchedulerTick::resumed()
{
    m_nextStampCheck = m_ctx.clock.now(); // the stamp may have moved while the machine slept
    tick();
}

void SchedulerTick::checkChangeStamp(const QDateTime& now)
{
    if (!m_nextStampCheck.isValid()) {
        m_lastStamp = autoBackupChangeDate(m_ctx);
        m_nextStampCheck = now.addSecs(StampCheckSeconds);
        return;
    }
    // A clock set back would otherwise put the next check far ahead.
    if (now < m_nextStampCheck && now.secsTo(m_nextStampCheck) <= StampCheckSeconds)
        return;
    const QDateTime stamp = autoBackupChangeDate(m_ctx);
    if (stamp != m_lastStamp) {
        if (reloadAutoBackups(m_ctx) && m_hooks.reloaded)
            m_hooks.reloaded();
        m_lastStamp = stamp;
    }
    m_nextStampCheck = now.addSecs(StampCheckSeconds);
}

void SchedulerTick::scan(const QDateTime& now)
{
    QList<int> offers;
    try {
        scanDefinitions(now, offers);
    } catch (const QvError&) {
        // The offers found before the error are stored as made: they are shown all the same.
        if (!offers.isEmpty())
            m_hooks.offerCatchUps(offers);
        throw;
    }
    if (!offers.isEmpty())
        m_hooks.offerCatchUps(offers);
}

std::optional<qint64> SchedulerTick::idleTimeIfWanted() const
{
    for (auto row = m_ctx.autoBackups->clone(); !row->eof(); row->moveNext()) {
        if (row->field(col::Modus).toInt() == int(TriggerKind::Idle) && row->field(col::bActive).toBool())
            return m_hooks.idleMilliseconds();
    }
    return std::nullopt;
}

void SchedulerTick::scanDefinitions(const QDateTime& now, QList<int>& offers)
{
    TickInput input{.now = now, .serviceMode = m_ctx.serviceMode, .idleMilliseconds = idleTimeIfWanted()};
    // A cursor of its own: a run or a save may yield to the event loop, and a reload may replace the table
    // meanwhile; after either the scan goes on from the same definition found again by its Id, at the time
    // it is then.
    for (auto row = m_ctx.autoBackups->clone(); row && !row->eof(); row->moveNext()) {
        const int id = row->field(col::Id).toInt();
        const ScheduleDecision decision = decideTick(readScheduleRow(*row), input);
        writeScheduleRow(*row, decision.row);
        if (decision.startIdleMonitor)
            m_hooks.startIdleMonitor();
        // Saved before the run: a run that never returns must not start again at the next start.
        if (decision.saveTable) {
            saveAutoBackups(m_ctx);
            row = definitionById(m_ctx, id);
        }
        if (decision.action == ScheduleAction::OfferCatchUp)
            offers.append(id);
        if (row && decision.action == ScheduleAction::RunNow) {
            row = runDefinition(id, row->field(col::File).toString(), decision.row.running);
            input.now = m_ctx.clock.now();
            input.idleMilliseconds = idleTimeIfWanted();
        }
    }
}

std::unique_ptr<Recordset> SchedulerTick::runDefinition(int id, const QString& jobFile, bool guarded)
{
    {
        // The running mark goes also when the run failed: it would keep the definition from ever running again.
        const auto ended = qScopeGuard([&] {
            if (const auto row = definitionById(m_ctx, id); row && guarded)
                writeScheduleRow(*row, afterGuardedRun(readScheduleRow(*row), m_ctx.clock.now()));
        });
        const QScopedValueRollback inRun(m_inRun, true);
        m_hooks.runJob(jobFile);
    }
    return definitionById(m_ctx, id);
}
