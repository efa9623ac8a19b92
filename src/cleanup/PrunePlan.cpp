/*
 * Builds a prune plan and carries it out in two passes. Walk lists each folder depth-first and
 * keeps the historized copies as candidates. It lets chosen apply the retention rule per folder,
 * and it records the folders with copies to remove, the files met and the folders it could not
 * read. removePlanned later reopens each planned folder name by name from the root. It removes
 * only the copies that are still regular files there and reports each result through the events.
 * Both passes ask their stop callback before each entry or copy.
 */
#include "cleanup/PrunePlan.h"

#include "engine/HistorizedVersions.h"
#include "platform/ConfinedFolder.h"
#include "platform/DirectoryReader.h"
#include "platform/ErrnoMap.h"
#include "util/QvError.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// plainName groups copies without regard to letter case, so versions of "Report.txt" and
// "report.txt" in one folder share one KeepLast count.
struct Candidate {
    PruneCopy copy;
    QString plainName; // lower case: the file the copy is a version of
};

// The copies of one folder the rule removes, in name order.
std::vector<PruneCopy> chosen(std::vector<Candidate> candidates, const PruneOptions& options)
{
    const RetentionRule& rule = options.rule;
    std::vector<PruneCopy> result;
    if (rule.mode == RetentionRule::Mode::KeepLast) {
        // Newest first within each file's versions; equal times are ordered by name so that the choice is stable.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.plainName != b.plainName)
                return a.plainName < b.plainName;
            if (a.copy.modified != b.copy.modified)
                return a.copy.modified > b.copy.modified;
            return a.copy.name > b.copy.name;
        });
        // Take keepLast 2 and copies of one file changed at 10:00, 9:00 and 8:00. The sort puts
        // them in that order with ranks 0, 1 and 2, so only the 8:00 copy is chosen. rank restarts
        // at 0 with each new plainName, and with keepLast 0 every copy is chosen.
        int rank = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            rank = i > 0 && candidates[i].plainName == candidates[i - 1].plainName ? rank + 1 : 0;
            if (rank >= rule.keepLast)
                result.push_back(candidates[i].copy);
        }
    } else {
        // AllHistory takes every candidate without looking at times, which are then invalid;
        // OlderThan asks the age limit about each copy's own time.
        for (const Candidate& candidate : candidates)
            if (rule.mode == RetentionRule::Mode::AllHistory || rule.age.isPassed(candidate.copy.modified, options.now))
                result.push_back(candidate.copy);
    }
    // The final name order makes the result independent of the grouping sort above.
    std::sort(result.begin(), result.end(), [](const PruneCopy& a, const PruneCopy& b) { return a.name < b.name; });
    return result;
}

class Walk {
public:
    // m_needsTimes is false for AllHistory and for KeepLast 0, where every copy goes whatever its
    // time, so no status is read for the copies then.
    Walk(const PruneOptions& options, const std::function<bool()>& goOn, PrunePlan& plan)
        : m_options(options), m_goOn(goOn), m_plan(plan),
          m_needsTimes(options.rule.mode == RetentionRule::Mode::OlderThan ||
                       (options.rule.mode == RetentionRule::Mode::KeepLast && options.rule.keepLast > 0))
    {
    }

    // relativePath is "" at the root and ends with "/" below it, so relativePath + name is always
    // a path relative to the backup folder.
    void walk(const ConfinedFolder& folder, const QString& relativePath)
    {
        DirectoryReader reader(folder.openForListing());
        if (!reader.isOpen()) {
            // A folder that cannot be listed is recorded with the system's reason and skipped with
            // everything below it; the walk goes on elsewhere.
            m_plan.unreadable.push_back({folder.path(), ErrnoMap::systemError(reader.openError()).description()});
            return;
        }
        std::vector<Candidate> candidates;
        QStringList subfolders;
        DirectoryReader::Entry entry;
        while (reader.next(entry)) {
            // A stop drops the candidates collected in this folder so far; folders recorded
            // earlier stay in the plan.
            if (m_goOn && !m_goOn()) {
                m_plan.cancelled = true;
                return;
            }
            if (entry.name.isEmpty())
                continue; // a name that is not UTF-8 was never written by a run
            if (entry.kind == DirectoryReader::Kind::Folder) {
                if (m_options.includeSubfolders)
                    subfolders << entry.name;
                continue;
            }
            if (entry.kind != DirectoryReader::Kind::File)
                continue;
            // filesSeen counts every file, historized or not, because it is taken before the name
            // test.
            ++m_plan.filesSeen;
            QString plain;
            // The name is tested with a leading slash; plain receives the name of the file the
            // copy is a version of.
            if (!isHistorizedCopyName(u'/' + entry.name, &plain))
                continue;
            QDateTime modified;
            if (m_needsTimes) {
                struct stat st {};
                // An entry whose status cannot be read, or that is not a regular file, is left out
                // of the candidates.
                if (!folder.status(entry.name, st) || !S_ISREG(st.st_mode))
                    continue;
                // Only whole seconds are kept, so copies changed within one second compare equal
                // and KeepLast falls back to their names.
                modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
            }
            candidates.push_back({{entry.name, modified}, plain.toLower()});
        }
        if (!candidates.empty()) {
            std::vector<PruneCopy> copies = chosen(std::move(candidates), m_options);
            if (!copies.empty())
                m_plan.folders.push_back({relativePath, std::move(copies)});
        }
        // Sub-folders are walked in name order after the folder's own copies, so the plan lists a
        // folder before anything below it.
        subfolders.sort();
        for (const QString& name : std::as_const(subfolders)) {
            if (m_plan.cancelled)
                return;
            try {
                // A sub-folder that cannot be opened is recorded with its error, and its siblings
                // are still walked.
                walk(folder.folder(name, false), relativePath + name + u'/');
            } catch (const QvError& error) {
                m_plan.unreadable.push_back({folder.path() + name, error.description()});
            }
        }
    }

private:
    const PruneOptions& m_options;
    // Held by reference, so the callback, options and plan must outlive the Walk; planPrune keeps
    // all three alive for the whole walk.
    const std::function<bool()>& m_goOn;
    PrunePlan& m_plan;
    const bool m_needsTimes; // the whole history goes without looking at the copies' times
};

// Removes the copies of one planned folder from folder.
void removeIn(const ConfinedFolder& folder, const PruneFolder& planned, const PruneEvents& events,
              PruneOutcome& outcome)
{
    for (const PruneCopy& copy : planned.copies) {
        if (events.goOn && !events.goOn()) {
            outcome.cancelled = true;
            return;
        }
        // Only the file the walk saw: a folder or link put at its name since then is left alone.
        struct stat st {};
        if (!folder.status(copy.name, st) || !S_ISREG(st.st_mode))
            continue;
        // removeFile answers an errno value. ENOENT means the copy vanished after the status
        // check, and it counts neither as removed nor as failed.
        const int err = folder.removeFile(copy.name);
        if (err == 0) {
            ++outcome.removed;
            if (events.removed)
                events.removed(planned.relativePath + copy.name);
        } else if (err != ENOENT) {
            ++outcome.failed;
            if (events.failed)
                events.failed({folder.path() + copy.name, ErrnoMap::systemError(err).description()});
        }
    }
}

// Runs work on the folder relativePath below root, reached name by name without following links. Throws QvError.
void inFolder(const ConfinedFolder& root, const QString& relativePath,
              const std::function<void(const ConfinedFolder&)>& work)
{
    // Empty parts are skipped, so "" reaches root itself and "Docs/Deep/" opens Docs, then Deep.
    const QStringList names = relativePath.split(u'/', Qt::SkipEmptyParts);
    if (names.isEmpty()) {
        work(root);
        return;
    }
    // Each step opens one name below the last. A step that fails throws QvError before work runs.
    ConfinedFolder folder = root.folder(names.first(), false);
    for (qsizetype i = 1; i < names.size(); ++i)
        folder = folder.folder(names[i], false);
    work(folder);
}
} // namespace

qint64 PrunePlan::copyCount() const
{
    qint64 count = 0;
    for (const PruneFolder& folder : folders)
        count += qint64(folder.copies.size());
    return count;
}

QStringList PrunePlan::relativePaths() const
{
    QStringList paths;
    for (const PruneFolder& folder : folders)
        for (const PruneCopy& copy : folder.copies)
            paths << folder.relativePath + copy.name;
    return paths;
}

PrunePlan planPrune(const ConfinedFolder& root, const PruneOptions& options, const std::function<bool()>& goOn)
{
    PrunePlan plan;
    // The Walk exists only for this call, so its references to options, goOn and plan stay valid
    // throughout.
    Walk(options, goOn, plan).walk(root, QString());
    return plan;
}

PruneOutcome removePlanned(const ConfinedFolder& root, const PrunePlan& plan, const PruneEvents& events)
{
    PruneOutcome outcome;
    for (const PruneFolder& planned : plan.folders) {
        // A stop inside removeIn sets cancelled, and the remaining folders are not touched.
        if (outcome.cancelled)
            break;
        try {
            inFolder(root, planned.relativePath,
                     [&](const ConfinedFolder& folder) { removeIn(folder, planned, events, outcome); });
        } catch (const QvError& error) {
            // The folder was replaced (by a link, say) since the walk: none of its copies is touched.
            for (const PruneCopy& copy : planned.copies) {
                // Each copy of the unreachable folder counts as failed, with the error from
                // opening the folder as its reason.
                ++outcome.failed;
                if (events.failed)
                    events.failed({root.path() + planned.relativePath + copy.name, error.description()});
            }
        }
    }
    return outcome;
}
