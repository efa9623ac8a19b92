#pragma once

#include "store/RecordsetColumn.h"

#include <QList>
#include <QString>
#include <memory>

// The ordered column list, looked up by name without regard to case. Shared between cursors made by Clone.
class RecordsetColumns {
public:
    QList<std::shared_ptr<RecordsetColumn>> columns;

    RecordsetColumn* find(const QString& name) const;
};
