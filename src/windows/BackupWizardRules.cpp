/*
 * Holds the wizard's checks and edits that act on strings and the job's item table. Destination
 * helpers classify a path and add or strip the generation variable; name helpers build and check
 * the job file name through SafeFileName; item helpers read, add and rewrite rows of the Recordset
 * through JobItems. The problem functions return a translated reason, or an empty string when all
 * is well, so callers test isEmpty.
 */
#include "windows/BackupWizardRules.h"

#include "engine/AppContext.h"
#include "engine/ItemPathRules.h"
#include "engine/RemoteBackupPath.h"
#include "engine/TapePath.h"
#include "store/JobItems.h"
#include "util/SafeFileName.h"
#include "windows/ItemEditorPaths.h"

using namespace Qt::StringLiterals;

namespace {
const QString GenerationVariable = u"[generationalbackup]"_s;
const QString JobExtension = u".qvb"_s;
// The longest job file name: 255 bytes (the usual file systems) less the 10 that the save's temporary file adds to
// it (".tmp" and up to six hex digits).
constexpr int FileNameBytes = 245;
} // namespace

namespace BackupWizardRules {
WizardDestination destinationKind(const QString& destination)
{
    // The tests run in this order and the first that matches decides.
    if (isRemoteBackupPath(destination))
        return WizardDestination::Ftp;
    if (isTapeDestination(destination))
        return WizardDestination::Tape;
    if (ItemEditorPaths::isDiscDestination(destination))
        return WizardDestination::Disc;
    return WizardDestination::Local;
}

QString withGenerationBackup(const QString& destination)
{
    // The check ignores case, so a "[GenerationalBackup]" already present is not added again.
    if (destination.contains(GenerationVariable, Qt::CaseInsensitive))
        return destination;
    // Any "[" anywhere means the variable is appended directly after trailing spaces are removed,
    // with no slash: "/backup/[date] " becomes "/backup/[date][generationalbackup]".
    if (destination.contains(u'[')) {
        QString text = destination;
        while (text.endsWith(u' '))
            text.chop(1);
        return text + GenerationVariable;
    }
    // "/mnt/usb" becomes "/mnt/usb/[generationalbackup]"; "/mnt/usb/" gets no second slash.
    const QString folder = destination.endsWith(u'/') ? destination : destination + u'/';
    return folder + GenerationVariable;
}

QString withoutGenerationBackup(const QString& destination)
{
    // Removes every occurrence, in any letter case.
    return QString(destination).remove(GenerationVariable, Qt::CaseInsensitive);
}

QString jobFilePath(const QString& jobFolder, const QString& name)
{
    return jobFolder + SafeFileName::fromText(name) + JobExtension;
}

QString jobNameProblem(AppContext& ctx, const QString& name)
{
    // A name of spaces only counts as empty.
    if (name.trimmed().isEmpty())
        return ctx.tr(u"Bitte geben Sie dem Backup einen Namen."_s);
    // Counts UTF-8 bytes after conversion, where each fullwidth form takes three: 80 colons give
    // 240 + 4 = 244 bytes and pass, 81 give 247 and fail.
    const qsizetype bytes = (SafeFileName::fromText(name) + JobExtension).toUtf8().size();
    if (bytes > FileNameBytes)
        return ctx.tr(u"Der Name ist zu lang für einen Dateinamen: Er ergibt %1 Bytes, erlaubt sind %2."_s,
                      {QString::number(bytes), QString::number(FileNameBytes)});
    return {};
}

QString destinationProblem(AppContext& ctx, Recordset& table, const QString& destination)
{
    if (destination.trimmed().isEmpty())
        return ctx.tr(u"Bitte geben Sie einen Zielpfad an."_s);
    // Checked before the items, so a path that is too long is reported even for a job with no
    // items.
    if (!JobItems::fitsField(destination, JobItems::PathFieldWidth))
        return ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                      {QString::number(JobItems::PathFieldWidth), destination});
    for (const JobItem& item : JobItems::readItems(table)) {
        if (item.isSpecialSource())
            continue;
        // The first conflicting item ends the loop, so one reason at most is returned.
        if (QString problem = enteredItemProblem(ctx, item.backupFrom, destination); !problem.isEmpty())
            return problem;
    }
    return {};
}

qint32 addSourceItem(Recordset& table, const QString& path, const QString& destination)
{
    JobItem item;
    item.backupFrom = path;
    item.backupTo = destination;
    item.includeSubFolders = true;
    item.checked = true;
    item.preservePath = true;
    return JobItems::addItem(table, item);
}

void applyToItems(Recordset& table, const QString& destination, bool encrypt, bool zip)
{
    for (auto cursor = table.clone(); !cursor->eof(); cursor->moveNext()) {
        if (cursor->field(JobColumn::IdBackup).toInt() <= 0)
            continue;
        JobItem item = JobItem::fromCurrentRow(*cursor);
        item.backupTo = destination;
        item.checked = true;
        item.encrypted = encrypt;
        // Zipping off sets Plain even on items that were zipped before.
        item.zipFormat = zip ? ZipFormat::Zipped : ZipFormat::Plain;
        item.toCurrentRow(*cursor);
    }
}

bool anyItemEncrypted(const Recordset& table)
{
    const QList<JobItem> items = JobItems::readItems(table);
    // Reads every item on each call; an empty table gives false.
    return std::any_of(items.begin(), items.end(), [](const JobItem& item) { return item.encrypted; });
}

bool anyItemZipped(const Recordset& table)
{
    const QList<JobItem> items = JobItems::readItems(table);
    return std::any_of(items.begin(), items.end(), [](const JobItem& item) { return item.zipped(); });
}
} // namespace BackupWizardRules
