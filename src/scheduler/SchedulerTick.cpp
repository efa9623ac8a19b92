#include "scheduler/SchedulerTick.h"

#include "engine/AppContext.h"
#include "scheduler/AutoBackupChangeStamp.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoBackupReload.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/ScheduleRules.h"
#include "store/Recordset.h"

namespace col = AutoBackupColumn;

namespace {
constexpr qint64 StampCheckSeconds = 12;
}

SchedulerTick::SchedulerTick(AppContext& ctx, SchedulerHooks hooks) : m_ctx(ctx), m_hooks(std::move(hooks)) {}

void SchedulerTick::tick()
{
    const QDateTime now = m_ctx.clock.now();
    checkChangeStamp(now);
    scan(now);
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
        reloadAutoBackups(m_ctx);
        m_lastStamp = stamp;
    }
    m_nextStampCheck = now.addSecs(StampCheckSeconds);
}

void SchedulerTick::scan(const QDateTime& now)
{
    const TickInput input{.now = now, .serviceMode = m_ctx.serviceMode, .idleMilliseconds = m_hooks.idleMilliseconds()};
    QList<int> offers;
    // A cursor of its own: runs yield to the event loop, and a reload may replace the table meanwhile.
    for (auto row = m_ctx.autoBackups->clone(); !row->eof(); row->moveNext()) {
        const ScheduleDecision decision = decideTick(readScheduleRow(*row), input);
        writeScheduleRow(*row, decision.row);
        if (decision.startIdleMonitor)
            m_hooks.startIdleMonitor();
        // Saved before the run: a run that never returns must not start again at the next start.
        if (decision.saveTable)
            saveAutoBackups(m_ctx);
        if (decision.action == ScheduleAction::OfferCatchUp)
            offers.append(row->field(col::Id).toInt());
        if (decision.action != ScheduleAction::RunNow)
            continue;
        m_hooks.runJob(row->field(col::File).toString());
        if (decision.row.running)
            writeScheduleRow(*row, afterGuardedRun(decision.row, m_ctx.clock.now()));
    }
    if (!offers.isEmpty())
        m_hooks.offerCatchUps(offers);
}
