/*
 * Counts files, and optionally folders, below a folder by walking directory entries, yielding to
 * events and honouring pause and cancel at each entry. When allowed, counts are read from and
 * written to the registry per folder, so a later count can skip the walk.
 */
#include "engine/FileCount.h"

#include "engine/AppContext.h"
#include "engine/RunPause.h"
#include "platform/DirectoryReader.h"
#include "util/EventYield.h"
#include "util/Like.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 rememberedAbove = 1000;

struct Counter {
    AppContext& ctx;
    // Held by reference, so a cancel that is set while events are processed during the walk is
    // seen at the next entry.
    const bool& cancel;
    std::optional<Like> pattern; // nothing: every name
    bool countFolders;
    qint64 files = 0;
    qint64 folders = 0;

    bool matches(const QString& name) const { return !pattern || pattern->matches(name); }

    void count(const QByteArray& folder, bool subfolders)
    {
        DirectoryReader reader(folder);
        DirectoryReader::Entry entry;
        while (reader.next(entry)) {
            EventYield::yieldIfDue();
            if (cancel)
                return;
            pauseBackup(ctx);
            if (entry.kind == DirectoryReader::Kind::Folder) {
                ++folders;
                // Folders are always tallied, whether or not their contents are walked; the result
                // adds them only with countFolders.
                if (subfolders)
                    count(folder + entry.rawName + '/', true);
            } else if (entry.kind == DirectoryReader::Kind::File && matches(entry.name)) {
                ++files;
            }
        }
    }
};
} // namespace

qint64 countOfSubFiles(AppContext& ctx, const QString& folder, const QString& pattern, const bool& cancel,
                       const FileCountOptions& options)
{
    if (options.allowSaved)
        if (const std::optional<qint64> saved = rememberedFileCount(ctx, folder))
            return *saved;
    QByteArray base = QFile::encodeName(folder);
    if (!base.endsWith('/'))
        base += '/';
    std::optional<Like> compiled;
    // An empty pattern and "*.*" both mean every file, so no matcher is compiled for them.
    if (!pattern.isEmpty() && pattern != u"*.*"_s)
        compiled = Like::compile(pattern, Qt::CaseInsensitive);
    Counter counter{ctx, cancel, compiled, options.countFolders};
    counter.count(base, options.subfolders);
    const qint64 result = counter.files + (options.countFolders ? counter.folders : 0);
    // Only counts above rememberedAbove (1000) are written back.
    if (options.allowSaved && result > rememberedAbove)
        rememberFileCount(ctx, folder, result);
    return result;
}

std::optional<qint64> rememberedFileCount(AppContext& ctx, const QString& folder)
{
    Registry& registry = ctx.registry;
    const qint32 saved = registry.dwordValue(registry.settingsRoot(), RegKeys::FileCounter, folder, 0);
    // A stored 0 and a missing value read alike as nothing remembered.
    return saved != 0 ? std::optional<qint64>(saved) : std::nullopt;
}

void rememberFileCount(AppContext& ctx, const QString& source, qint64 count)
{
    Registry& registry = ctx.registry;
    // Clamped to INT32_MAX because the value is stored as a 32-bit DWORD.
    registry.setDwordValue(registry.settingsRoot(), RegKeys::FileCounter, source,
                           static_cast<qint32>(qMin<qint64>(count, INT32_MAX)));
}
