#pragma once

#include <QList>
#include <QString>
#include <functional>

class AppContext;

// A file system that was just mounted, with its label (empty when it has none).
struct InsertedMedium {
    QString mountPoint;
    QString label;
};

// What the pass needs from the instance that owns it.
struct MediumPassHooks {
    // Starts a job file and returns when it ended (or was queued behind a run in progress).
    std::function<void(const QString& jobFile)> runJob;
    // Runs the job open in ctx.job as it is in memory, without opening the file again; jobFile names it.
    std::function<void(const QString& jobFile)> runOpenedJob;
};

// Starts the "when a medium is inserted" definitions (Modus 8) of ctx.autoBackups for each new mount. An active
// definition fires when its place (sOption1) is "all" or the mount point, and its DriveName is empty or the
// medium's label (case ignored). With AdjustPath and a DriveName the job is opened and all its destinations
// pointed at the medium first; a job that cannot be opened or pointed runs as its file says. bWhileWorking keeps
// a definition from starting twice, and LastStartedAt is the end of its last run.
//
// Opening a job replaces ctx.job, which a run in progress uses: a medium that arrives during a run (or while the
// pass itself runs) waits until runPending() is called after that run; one that is no longer mounted by then is
// dropped.
class MediumInsertedPass {
public:
    MediumInsertedPass(AppContext& ctx, MediumPassHooks hooks);

    // Queues the medium and runs the pass. An error of a run ends the pass (the media still waiting stay) and
    // reaches the caller.
    void mediumInserted(const InsertedMedium& medium);
    // Only queues it, for runPending().
    void queue(const InsertedMedium& medium) { m_pending.append(medium); }
    // Works off the media that waited for a run to end; nothing while a run is still in progress.
    void runPending();
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    void runDefinitions(const InsertedMedium& medium);
    void runAdjusted(const QString& jobFile, const QString& mountPoint);

    AppContext& m_ctx;
    MediumPassHooks m_hooks;
    QList<InsertedMedium> m_pending;
    bool m_running = false;
};
