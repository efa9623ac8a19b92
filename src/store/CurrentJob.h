#pragma once

#include "store/Recordset.h"

#include <QString>
#include <memory>

// The one job the program works on: its table, file name (empty when never saved) and changed flag, plus
// what the main window shows of it (caption, the "only changed files" check box).
struct CurrentJob {
    std::unique_ptr<Recordset> table = std::make_unique<Recordset>();
    QString fileName;
    bool changed = false;
    QString caption;
    bool onlyChangedFiles = true;
};
