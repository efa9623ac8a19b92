#pragma once

#include "store/cRecordset.h"

#include <QString>
#include <memory>

// The one job the program works on: its table, file name (empty when never saved) and changed flag, plus
// what the main window shows of it (caption, the "only changed files" check box).
struct CurrentJob {
    std::unique_ptr<cRecordset> table = std::make_unique<cRecordset>();
    QString fileName;
    bool mblnChanged = false;
    QString caption;
    bool onlyChangedFiles = true;
};
