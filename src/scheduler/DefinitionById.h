#pragma once

#include <memory>

class AppContext;
class Recordset;

// A cursor of its own on the definition with this Id in ctx.autoBackups as the table is now; null when there is
// none (it was deleted, or the table was reloaded without it).
std::unique_ptr<Recordset> definitionById(AppContext& ctx, int id);
