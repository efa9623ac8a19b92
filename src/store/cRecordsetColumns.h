#pragma once

#include "store/cRecordsetColumn.h"

#include <QList>
#include <QString>
#include <memory>

// The ordered column list, looked up by name without regard to case. Shared between cursors made by Clone.
class cRecordsetColumns {
public:
    QList<std::shared_ptr<cRecordsetColumn>> columns;

    cRecordsetColumn* find(const QString& name) const;
};
