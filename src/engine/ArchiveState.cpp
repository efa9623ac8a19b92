/*
 * Implements the ArchiveState functions on one store kept in the run state. The store is created
 * at the first call of a run, under the program's data folder. Each call does its work through
 * withStore, which asks the store for a problem afterwards and shows it. close writes what is
 * pending, reports once more and drops the store, so the next run opens a new one.
 */
#include "engine/ArchiveState.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "platform/ArchiveStateStore.h"
#include "store/AppDataFolder.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {
ArchiveStateStore& storeOf(AppContext& ctx)
{
    // The reference lets the store made here stay in the run state, so every later call of the run
    // uses the same store until close resets it.
    std::shared_ptr<ArchiveStateStore>& store = ctx.run.archiveState;
    if (!store)
        store = std::make_shared<ArchiveStateStore>(appDataPath(ctx) + u"Quarvel Software/"_s);
    return *store;
}

// Says the store's first problem (once per run). It is no error of the run: the files are copied.
void reportProblem(AppContext& ctx, ArchiveStateStore& store)
{
    const std::optional<QString> problem = store.takeProblem();
    if (!problem)
        return;
    MessageRequest request;
    request.text = ctx.tr(u"Der Speicher der Archivbits %1 ist nicht verfügbar (%2). Die Dateien gelten als "
                          u"geändert und werden kopiert."_s,
                          {store.path(), *problem});
    request.buttons = vb::Information;
    showMessage(ctx, request);
}

// Runs work on the store, then says a problem it met.
template <typename Work>
auto withStore(AppContext& ctx, Work work)
{
    ArchiveStateStore& store = storeOf(ctx);
    // The scope guard reports the problem after work returns and also when work throws, so a
    // failing call still says what it met.
    const auto reportAfter = qScopeGuard([&] { reportProblem(ctx, store); });
    return work(store);
}
} // namespace

namespace ArchiveState {

bool isUsed(const AppContext& ctx)
{
    // Quick mode reads the bits and clearing them writes them. For example, a backup that keeps
    // the bits but runs in quick mode answers true, and a full backup that keeps them answers
    // false.
    return ctx.run.runMode == RunMode::Backup && (ctx.run.quickModeRun || !ctx.run.keepArchiveBit);
}

bool isSet(AppContext& ctx, const QString& source)
{
    return withStore(ctx, [&](ArchiveStateStore& store) { return store.isSet(source); });
}

void clear(AppContext& ctx, const QString& source)
{
    withStore(ctx, [&](ArchiveStateStore& store) { store.clear(source); });
}

void clear(AppContext& ctx, const QString& source, const struct stat& copied)
{
    withStore(ctx, [&](ArchiveStateStore& store) { store.clear(source, copied); });
}

void forgetGone(AppContext& ctx, const QString& folder, const QSet<QByteArray>& fileNames)
{
    withStore(ctx, [&](ArchiveStateStore& store) { store.forgetGone(folder, fileNames); });
}

void close(AppContext& ctx)
{
    std::shared_ptr<ArchiveStateStore>& store = ctx.run.archiveState;
    if (!store)
        return;
    // Flushing comes before reportProblem, so a problem met while writing is still shown.
    store->flush();
    reportProblem(ctx, *store);
    store.reset();
}

} // namespace ArchiveState
