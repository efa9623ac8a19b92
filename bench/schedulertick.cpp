// The CPU time of the background instance's one-second tick over many definitions, none of them due: what the
// scheduler costs a machine every second.
//   qv_bench_schedulertick [DEFINITIONS] [TICKS]
#include "engine/AppContext.h"
#include "platform/AppFolders.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ScheduleRowFields.h"
#include "scheduler/ScheduleRules.h"
#include "scheduler/SchedulerTick.h"
#include "store/Recordset.h"
#include "util/Clock.h"
#include "util/ConsoleUi.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;
namespace col = AutoBackupColumn;

namespace {
// Reads the CPU time the whole process has used so far. Waiting is not counted, so the difference
// over the loop is what the ticks themselves cost.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Every kind the tick looks at, with times that are not now: the rules are evaluated in full and nothing runs.
ScheduleRow definitionOfKind(int n, const QDateTime& now)
{
    ScheduleRow row;
    // The kind cycles through five trigger kinds by n % 5, so each kind gets a fifth of the
    // definitions; n = 7 gives index 2, Monthly.
    row.mode = int(std::array{TriggerKind::Daily, TriggerKind::Weekly, TriggerKind::Monthly, TriggerKind::Interval,
                              TriggerKind::Idle}[size_t(n % 5)]);
    // Two hours before now, so a time-of-day rule is never at its time during the run.
    row.timeOfDay = now.addSecs(-7200).toString(u"hh:mm"_s);
    // dayOfWeek is 1 to 7 and this gives the next one (Monday 1 becomes 2, Sunday 7 becomes 1), so
    // it never equals today.
    row.weekday = (now.date().dayOfWeek() % 7) + 1;
    // Always a day other than today: days 1 to 27 move up by one, and 28, 29, 30 and 31 wrap to 1,
    // 2, 3 and 4.
    row.dayOfMonth = (now.date().day() % 28) + 1;
    // The interval is 600 minutes while the last start was a minute ago, so an interval definition
    // is never due.
    row.minutes = 600;
    row.lastStartedAt = now.addSecs(-60);
    row.executionDay = now.date();
    row.catchUpDay = now.date();
    return row;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // std::atoi gives 0 for text that is not a number, which means no definitions.
    const int definitions = argc > 1 ? std::atoi(argv[1]) : 100;
    const int ticks = argc > 2 ? std::atoi(argv[2]) : 2000;
    // The data and config homes point into a throwaway folder before the context is made. Whatever
    // it locates through these variables lands there, not in the user's own files.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    ConsoleUi ui;
    SystemClock clock;
    AppContext ctx(ui, clock, RegistryFiles::standard(), AppFolders::programFolder());
    // The file must be located before the recordset is loaded from it.
    locateAutoBackupFile(ctx);
    loadRecordset(ctx);
    const QDateTime now = clock.now();
    for (int n = 0; n < definitions; ++n) {
        Recordset& table = *ctx.autoBackups;
        table.addNew();
        // Ids run from 1 to the number of definitions.
        table.setField(col::Id, n + 1);
        table.setField(col::File, u"/nowhere/Job %1.qvb"_s.arg(n));
        const ScheduleRow row = definitionOfKind(n, now);
        table.setField(col::Modus, row.mode);
        table.setField(col::Uhrzeit, row.timeOfDay);
        table.setField(col::Minuten, row.minutes);
        table.setField(col::Wochentag, row.weekday);
        table.setField(col::iOption1, row.dayOfMonth);
        writeScheduleRow(table, row);
    }
    // Counts both direct runs and offered catch-ups; any non-zero count means a definition was
    // due.
    int started = 0;
    SchedulerTick tick(ctx, {.runJob = [&](const QString&) { ++started; },
                             .offerCatchUps = [&](const QList<int>& ids) { started += int(ids.size()); },
                             .idleMilliseconds = [] { return std::optional<qint64>(1000); },
                             .startIdleMonitor = [] {},
                             .reloaded = [] {}});
    // Kept out of the timed loop, so its one-off cost does not enter the per-tick figure.
    tick.tick(); // the first tick reads the change stamp
    const double before = cpuSeconds();
    for (int n = 0; n < ticks; ++n)
        tick.tick();
    const double perTick = (cpuSeconds() - before) / ticks;
    std::printf("%d definitions: %.1f us of CPU per tick (%d ticks, %d runs started)\n", definitions, perTick * 1e6,
                ticks, started);
    // Exits with 1 when anything started, since every definition was built not to be due.
    return started == 0 ? 0 : 1;
}
