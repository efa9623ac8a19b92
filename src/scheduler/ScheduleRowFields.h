#pragma once

#include "scheduler/ScheduleRules.h"

class Recordset;

// The schedule columns of the definitions table's current row; the stored date 0 reads as "never".
ScheduleRow readScheduleRow(const Recordset& table);

// Stores the schedule columns that the rules change (the start stamps and the running mark) in the current row;
// "never" is stored as the date 0.
void writeScheduleRow(Recordset& table, const ScheduleRow& row);
