#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

class AppContext;
struct stat;

// The archive bits of the run's sources, in the user's archive-state store (ArchiveStateStore) in the program's
// data folder, opened at the first use in a run. A store that cannot be used is said once per run, and every bit
// then reads set: the files are copied.
namespace ArchiveState {
// Whether the run reads or clears archive bits (a backup in quick mode, or one that clears them).
bool isUsed(const AppContext& ctx);
bool isSet(AppContext& ctx, const QString& source);
// Clears the bit of the source as it is now.
void clear(AppContext& ctx, const QString& source);
// Clears the bit of the source in the state copied gives (the version that was backed up).
void clear(AppContext& ctx, const QString& source, const struct stat& copied);
// After a walk of folder found the regular files fileNames: drops the entries of the others.
void forgetGone(AppContext& ctx, const QString& folder, const QSet<QByteArray>& fileNames);
// Writes what is pending and closes the store (the end of a run).
void close(AppContext& ctx);
} // namespace ArchiveState
