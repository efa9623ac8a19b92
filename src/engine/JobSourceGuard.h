#pragma once

#include <QString>

struct RunState;

// True when deleting path would remove something of a source of the job being run: path is a source, lies
// inside one or holds one (compared as the file system sees the paths, whatever their spelling).
bool touchesJobSource(const RunState& run, const QString& path);
