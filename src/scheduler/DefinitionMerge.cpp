/*
 * Three-way merge of definitions tables by Id: snapshotDefinitions records each row's fields as
 * text, and mergeDefinitions compares this instance's table against that base and writes its
 * changes into the table read from the file. takeOverMerged then copies the result back.
 * Start-stamp columns are set apart, so that a scheduler run alone does not count as editing a
 * definition.
 */
#include "scheduler/DefinitionMerge.h"

#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
using RowTexts = QHash<QString, QString>;

// What the scheduler changes as it starts runs, and the editor's mark for the scheduler; not the definition.
const QStringList StartStampColumns{col::LastStartedAt, col::dExecutionDay, col::dNachholenDay, col::bWhileWorking,
                                    col::bChanged};

qint64 idOf(const Recordset& row)
{
    return row.field(col::Id).toLongLong();
}

RowTexts rowTexts(const Recordset& row, const QStringList& columns)
{
    RowTexts texts;
    for (const QString& column : columns)
        texts.insert(column, Recordset::textForm(row.field(column)));
    return texts;
}

// Moves table to the row of this Id; false (at Eof) when there is none.
bool seek(Recordset& table, qint64 id)
{
    for (table.moveFirst(); !table.eof(); table.moveNext()) {
        if (idOf(table) == id)
            return true;
    }
    return false;
}

void copyRow(const Recordset& from, Recordset& to, const QStringList& columns)
{
    for (const QString& column : columns)
        to.setField(column, from.field(column));
}

// Whether this instance edited the definition itself: a field other than the start stamps changed, or the
// editor's mark was set here.
bool editedDefinition(const RowTexts& mine, const RowTexts& base)
{
    for (auto field = mine.constBegin(); field != mine.constEnd(); ++field) {
        if (!StartStampColumns.contains(field.key()) && field.value() != base.value(field.key()))
            return true;
    }
    const QString changedMark = mine.value(col::bChanged);
    // The mark counts only when it reads "True" now and did not in base, so a mark carried over
    // from the file is not this instance's edit.
    return changedMark == u"True"_s && changedMark != base.value(col::bChanged);
}

// Whether another instance edited the row in the schedule editor since base was read.
bool editedElsewhere(const RowTexts& file, const RowTexts& base)
{
    // Any difference, stamps included, counts once the file's row carries the editor's mark.
    return file.value(col::bChanged) == u"True"_s && file != base;
}
} // namespace

DefinitionSnapshot snapshotDefinitions(const Recordset& table)
{
    const QStringList columns = table.columnNames();
    DefinitionSnapshot snapshot;
    for (auto row = table.clone(); !row->eof(); row->moveNext())
        snapshot.insert(idOf(*row), rowTexts(*row, columns));
    return snapshot;
}

void mergeDefinitions(Recordset& file, Recordset& mine, const DefinitionSnapshot& base)
{
    const QStringList columns = mine.columnNames();
    QSet<qint64> fileIds;
    // highestId covers both tables, so a renumbered row collides with no Id on either side; for
    // example, file Ids 3 and 7 with mine 5 make the next renumbered Id 8.
    qint64 highestId = 0;
    for (file.moveFirst(); !file.eof(); file.moveNext()) {
        fileIds.insert(idOf(file));
        highestId = std::max(highestId, idOf(file));
    }
    for (mine.moveFirst(); !mine.eof(); mine.moveNext())
        highestId = std::max(highestId, idOf(mine));

    QSet<qint64> mineIds;
    for (mine.moveFirst(); !mine.eof(); mine.moveNext()) {
        const auto known = base.constFind(idOf(mine));
        if (known == base.constEnd()) { // added here
            if (fileIds.contains(idOf(mine)))
                mine.setField(col::Id, ++highestId);
            mineIds.insert(idOf(mine));
            file.addNew();
            copyRow(mine, file, columns);
            continue;
        }
        mineIds.insert(known.key());
        const RowTexts mineTexts = rowTexts(mine, columns);
        const bool editedHere = editedDefinition(mineTexts, *known);
        if (!seek(file, known.key())) { // deleted elsewhere
            if (editedHere) {
                file.addNew();
                copyRow(mine, file, columns);
            }
            continue;
        }
        // Not edited here but edited in the editor elsewhere: the file's row wins whole, start
        // stamps included.
        if (!editedHere && editedElsewhere(rowTexts(file, columns), *known))
            continue;
        // Only fields that differ from base are written, so the file keeps the columns another
        // instance changed.
        for (const QString& column : columns) {
            if (mineTexts.value(column) != known->value(column))
                file.setField(column, mine.field(column));
        }
    }

    // Rows in base but absent from mine were deleted here; rows unknown to base were added
    // elsewhere and stay. moveNext runs only when nothing was deleted.
    for (file.moveFirst(); !file.eof();) { // deleted here
        if (base.contains(idOf(file)) && !mineIds.contains(idOf(file)))
            file.deleteRow();
        else
            file.moveNext();
    }
    file.moveFirst();
}

void takeOverMerged(Recordset& mine, const Recordset& merged)
{
    const QStringList columns = mine.columnNames();
    for (auto row = merged.clone(); !row->eof(); row->moveNext()) {
        // Rows of mine that merged lacks are left as they are.
        if (!seek(mine, idOf(*row)))
            mine.addNew();
        copyRow(*row, mine, columns);
    }
}
