/*
 * Scans a fresh clone of ctx.autoBackups and returns that clone standing on the first row whose Id
 * matches.
 */
#include "scheduler/DefinitionById.h"

#include "engine/AppContext.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "store/Recordset.h"

std::unique_ptr<Recordset> definitionById(AppContext& ctx, int id)
{
    for (auto row = ctx.autoBackups->clone(); !row->eof(); row->moveNext())
        if (row->field(AutoBackupColumn::Id).toInt() == id)
            return row;
    return nullptr;
}
