/*
 * Checks a path against each source of the running job, stopping at the first overlap.
 */
#include "engine/JobSourceGuard.h"

#include "engine/RunState.h"
#include "platform/PathContainment.h"

bool touchesJobSource(const RunState& run, const QString& path)
{
    for (const QString& source : run.jobSources)
        if (PathContainment::overlap(path, source))
            return true;
    return false;
}
