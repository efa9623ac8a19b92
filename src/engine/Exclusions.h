#pragma once

#include "engine/ItemExclusionSet.h"
#include "engine/PatternList.h"

#include <QString>

class AppContext;
class Recordset;

// What keeps files out of a run: the pattern list (the global setting "ExcludedFiles", the job's own patterns
// and the machine's FilesNotToBackup entries), prepared once per run, and the current item's excluded
// sub-folders and files, prepared once per item. The tests read no settings and allocate nothing.
class Exclusions {
public:
    // Gathers the pattern list from the settings and the current job (ctx.job). A pattern that is not valid is
    // reported once through the message call and left out.
    void prepareExcludedList(AppContext& ctx);
    // Gathers the exclusion set of the item on which the table's cursor stands (the cursor stays there); the
    // item's BackupFrom becomes the source folder. Errors are reported through the message call.
    void prepareItemExclusions(AppContext& ctx, const Recordset& table);
    // The source folder that the run's test cuts off, when it differs from the item's BackupFrom (the source
    // with its variables expanded).
    void setItemSourceFolder(const QString& folder);

    // Whether a path (a folder with a trailing "/") matches one of the patterns, without regard to case.
    bool isExcludedFile(QStringView fileName) const noexcept;
    // While a run is in progress, whether the path below the item's source folder is one of the item's
    // exclusions; otherwise whether the text, taken as a key ("*Fotos/2019"), is one.
    bool isExcludedByItem(QStringView fileName, bool backupRunning) const noexcept;

private:
    PatternList m_patterns;
    ItemExclusionSet m_itemKeys;
    QString m_itemSource; // ends with "/"
};
