#pragma once

#include <QHash>
#include <QString>

class Recordset;

// Several instances change the definitions file: the editor and the list of one or more interactive instances,
// and the background instance after its runs. Each saves what it changed since it last read or wrote the
// file, merged by Id into what the file holds now, so that no instance writes over another's change.

// Id -> column -> text form of the field, for every row of a definitions table.
using DefinitionSnapshot = QHash<qint64, QHash<QString, QString>>;

DefinitionSnapshot snapshotDefinitions(const Recordset& table);

// Brings the changes of mine since base into file (the definitions as the file holds them now, with every
// column):
// - a row added here is appended; when another instance added one with the same Id meanwhile, the row added
//   here gets the next free Id (in mine too);
// - a row deleted here is deleted;
// - of a row changed here, the fields changed here replace the file's; the other fields stay as the file has
//   them. A row that another instance edited in the schedule editor since (bChanged set there) and that this
//   instance did not edit stays as the file has it, as a reload would take it;
// - a row that another instance deleted stays deleted, unless this instance changed its definition (not only
//   its start stamps).
void mergeDefinitions(Recordset& file, Recordset& mine, const DefinitionSnapshot& base);

// Takes the merged rows into mine: rows of the same Id get the merged fields, rows mine lacks are appended.
// Rows that another instance deleted stay in mine (a cursor may stand on them) until the next load.
void takeOverMerged(Recordset& mine, const Recordset& merged);
