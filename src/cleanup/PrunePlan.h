#pragma once

#include "cleanup/RetentionRule.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ConfinedFolder;

// The historized copies a clean-up removes from a backup folder, found in one walk and removed in a second, so
// that the user can see the list before anything is deleted. Wizard and command line share both steps.
// The walk never follows a symbolic link (a link is neither entered nor taken for a copy) and looks only at
// regular files whose names the engine recognises as historized; the current copy of a file is never listed.
struct PruneCopy {
    QString name;
    QDateTime modified; // invalid where the rule does not look at it (the whole history goes)
};

struct PruneFolder {
    QString relativePath; // "" for the backup folder itself, else "Docs/Deep/"
    std::vector<PruneCopy> copies;
};

struct PruneProblem {
    QString path;   // the full path of the copy or folder
    QString reason; // the system's text
};

struct PrunePlan {
    std::vector<PruneFolder> folders; // only folders with copies to remove
    qint64 filesSeen = 0;             // every file the walk met (for the progress)
    std::vector<PruneProblem> unreadable;
    bool cancelled = false;

    qint64 copyCount() const;
    // The copies as paths relative to the backup folder, in walk order.
    QStringList relativePaths() const;
};

struct PruneOptions {
    RetentionRule rule;
    bool includeSubfolders = true;
    QDateTime now; // the clock's time; the age rule compares local dates
};

// Walks root (and its sub-folders when asked) and decides. goOn is asked before every entry; false ends the walk
// (the plan is then marked cancelled).
PrunePlan planPrune(const ConfinedFolder& root, const PruneOptions& options, const std::function<bool()>& goOn);

struct PruneEvents {
    std::function<bool()> goOn;                               // false: stop before the next copy
    std::function<void(const QString& relativePath)> removed; // after each copy removed
    std::function<void(const PruneProblem&)> failed;          // a copy that could not be removed; the rest go on
};

struct PruneOutcome {
    qint64 removed = 0;
    qint64 failed = 0;
    bool cancelled = false;
};

// Removes the planned copies through root, each without following links. A copy that is already gone (or is no
// longer a regular file) counts as neither removed nor failed.
PruneOutcome removePlanned(const ConfinedFolder& root, const PrunePlan& plan, const PruneEvents& events);
