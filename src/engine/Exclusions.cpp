/*
 * Builds the run's exclusion pattern list from three sources, each expanded for %variables%. It
 * also builds an item's exclusion key set from the job table rows whose id belongs to the current
 * item. Errors go through showMessage with a Critical button and a Yes silent answer, and
 * preparation carries on past a bad pattern or a duplicate key. isExcludedByItem tests either the
 * raw key or the path relative to the item's source folder, depending on whether a backup is
 * running.
 */
#include "engine/Exclusions.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "util/QvError.h"

using namespace Qt::StringLiterals;

namespace {
const QString FilesNotToBackupKey = u"SYSTEM\\CurrentControlSet\\Control\\BackupRestore\\FilesNotToBackup"_s;

// The machine's FilesNotToBackup entries as patterns. Each value holds texts separated by NUL characters;
// "/s" after a blank means the folder and everything below it.
QStringList filesNotToBackup(Registry& registry)
{
    QStringList patterns;
    for (const QString& name : registry.valueNames(RegRoot::LocalMachine, FilesNotToBackupKey)) {
        const QString value = registry.textValue(RegRoot::LocalMachine, FilesNotToBackupKey, name);
        // Each value holds several texts; skipping empty parts drops the empty pieces left by the
        // closing NUL characters.
        for (QString entry : value.split(QChar(0), Qt::SkipEmptyParts)) {
            // Example: "C:\Temp /s" has "/s" and the blank cut off, giving "C:\Temp", and then "*"
            // appended, giving "C:\Temp*".
            if (entry.endsWith(u" /s"_s, Qt::CaseInsensitive)) {
                entry.chop(2);
                while (entry.endsWith(u' '))
                    entry.chop(1);
                if (!entry.endsWith(u'*'))
                    entry += u'*';
            }
            patterns << entry;
        }
    }
    return patterns;
}

void reportError(AppContext& ctx, const QString& text)
{
    MessageRequest request;
    request.text = text;
    request.buttons = vb::Critical;
    request.silentAnswer = vb::Yes;
    showMessage(ctx, request);
}
} // namespace

void Exclusions::prepareExcludedList(AppContext& ctx)
{
    Registry& registry = ctx.registry;
    QStringList patterns = PatternList::settingPatterns(ctx.settings.text(Setting::ExcludedFiles));
    patterns += JobItems::exclusionRows(*ctx.job.table, JobItems::JobExclusionRowId);
    patterns += filesNotToBackup(registry);

    // Cleared only after all three sources were read, so the old list is replaced, not extended.
    m_patterns.clear();
    for (const QString& pattern : std::as_const(patterns)) {
        const QString expanded = pattern.contains(u'%') ? PatternList::expandEnvironment(pattern) : pattern;
        if (!m_patterns.add(expanded))
            reportError(ctx, u"fctIsExcludedFile: "_s + ctx.tr(u"Ungültiges Dateimuster: %1"_s, {expanded}));
    }
}

void Exclusions::prepareItemExclusions(AppContext& ctx, const Recordset& table)
{
    // Cleared before anything can fail, so an item whose fields cannot be read is left with no
    // exclusions rather than with the previous item's.
    m_itemKeys.clear();
    m_itemSource.clear();
    qint32 wanted = 0;
    try {
        const qint32 id = table.field(JobColumn::IdBackup).toInt();
        // The item's exclusion rows carry an id derived from its IdBackup, not the IdBackup
        // itself.
        wanted = JobItems::itemExclusionRowId(id);
        setItemSourceFolder(table.field(JobColumn::BackupFrom).toString());
    } catch (const QvError& error) {
        reportError(ctx,
                    u"subPrepareExcludedCurrent: "_s + QString::number(error.number()) + u", "_s + error.description());
        return;
    }
    // A clone walks the rows, so the caller's cursor stays where it is.
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext()) {
        if (cursor->field(JobColumn::IdBackup).toInt() != wanted)
            continue;
        const QString key = cursor->field(JobColumn::BackupFrom).toString();
        // A duplicate key is reported, and the walk over the rows carries on.
        if (!m_itemKeys.insert(key))
            reportError(ctx, u"subPrepareExcludedCurrent: "_s + QString::number(QvErr::DuplicateKey) +
                                 u", Dieser Schlüssel ist bereits einem Element dieser Auflistung zugeordnet: "_s +
                                 key);
    }
}

void Exclusions::setItemSourceFolder(const QString& folder)
{
    m_itemSource = folder;
    // An empty folder stays empty, and isExcludedByItem then treats every path as not excluded
    // during a run.
    if (!m_itemSource.isEmpty() && !m_itemSource.endsWith(u'/'))
        m_itemSource += u'/';
}

bool Exclusions::isExcludedFile(QStringView fileName) const noexcept
{
    return m_patterns.matches(fileName);
}

bool Exclusions::isExcludedByItem(QStringView fileName, bool backupRunning) const noexcept
{
    if (!backupRunning)
        return m_itemKeys.containsKey(fileName);
    if (m_itemSource.isEmpty() || !fileName.startsWith(m_itemSource))
        return false;
    // Example: source "/home/a/" and path "/home/a/Fotos/2019/" give "Fotos/2019" once the
    // trailing slash is chopped.
    QStringView relative = fileName.sliced(m_itemSource.size());
    if (relative.endsWith(u'/'))
        relative.chop(1);
    return m_itemKeys.containsRelative(relative);
}
