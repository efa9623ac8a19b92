#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Recordset;

// Column names of the job table, in the order in which they are appended and stored.
namespace JobColumn {
inline const QString IdBackup = QStringLiteral("IdBackup");
inline const QString BackupFrom = QStringLiteral("BackupFrom");
inline const QString BackupTo = QStringLiteral("BackupTo");
inline const QString IncludeSubFolders = QStringLiteral("IncludeSubFolders");
inline const QString Checked = QStringLiteral("Checked");
inline const QString bOption1 = QStringLiteral("bOption1");
inline const QString bOption2 = QStringLiteral("bOption2");
inline const QString sOption1 = QStringLiteral("sOption1");
inline const QString sOption2 = QStringLiteral("sOption2");
inline const QString iOption1 = QStringLiteral("iOption1");
inline const QString iOption2 = QStringLiteral("iOption2");
inline const QString bPreservePath = QStringLiteral("bPreservePath");
inline const QString bEncrypted = QStringLiteral("bEncrypted");
inline const QString iZipFormat = QStringLiteral("iZipFormat");
} // namespace JobColumn

// The kind of an item's source (column iOption1). A code this version does not know (written by a later one)
// is kept as it is, so the row is written back unchanged, and counts as a special source.
enum class SpecialSource : qint32 {
    None = 0, // files and folders
    OutlookExpress = 1,
    Outlook = 2,
    InternetExplorerFavourites = 3,
    Thunderbird = 4,
    VistaMail = 6,
};

// How an item stores its copies (column iZipFormat, 0 to 255). Any code but Plain zips, as 1 does.
enum class ZipFormat : quint8 { Plain = 0, Zipped = 1 };

// One item of a job: a source, a destination and the item's options. Rows with idBackup > 0 are items.
struct JobItem {
    qint32 idBackup = 0;
    QString backupFrom;
    QString backupTo;
    bool includeSubFolders = false;
    bool checked = false;
    bool keepVersions = false; // keep historized versions
    bool option2 = false;      // unused by jobs, written as false
    QString specialSourceInfo; // extra information of a special source
    QString textOption2;
    SpecialSource specialSourceKind = SpecialSource::None;
    qint32 discWriteSpeed = 0; // disc write speed
    bool preservePath = true;
    bool encrypted = false;
    ZipFormat zipFormat = ZipFormat::Plain;

    bool isSpecialSource() const { return specialSourceKind != SpecialSource::None; }
    bool zipped() const { return zipFormat != ZipFormat::Plain; }

    // Throws QvError 8000 when the cursor is at Eof.
    static JobItem fromCurrentRow(const Recordset& table);
    // Writes every field, idBackup included, into the current row.
    void toCurrentRow(Recordset& table) const;

    bool operator==(const JobItem&) const = default;
};

// The rows of the job table: items, the properties row (-1), job exclusions (-2) and item exclusions
// (-(100 + n) for item n). None of these functions moves the caller's cursor.
namespace JobItems {
inline constexpr qint32 PropertiesRowId = -1;
inline constexpr qint32 JobExclusionRowId = -2;
constexpr qint32 itemExclusionRowId(qint32 itemId)
{
    return -(100 + itemId);
}

// The byte widths of the text columns.
inline constexpr int PathFieldWidth = 255; // BackupFrom, BackupTo, sOption1, sOption2

// Appends the fourteen columns with their types, sizes and defaults; the only upgrade step for older files.
void appendJobColumns(Recordset& table);

// The items (IdBackup > 0) in table order.
QList<JobItem> readItems(const Recordset& table);
// The highest item number plus 1; 1 when the job has no item.
qint32 newItemId(const Recordset& table);
// Adds the item as a new row under a new number and returns that number.
qint32 addItem(Recordset& table, JobItem item);
// Removes item itemId and all its exclusion rows.
void removeItem(Recordset& table, qint32 itemId);

// The BackupFrom texts of the rows with IdBackup = rowId (JobExclusionRowId or itemExclusionRowId(n)).
QStringList exclusionRows(const Recordset& table, qint32 rowId);
// Replaces the rows with IdBackup = rowId by one row for each entry.
void setExclusionRows(Recordset& table, qint32 rowId, const QStringList& entries);

// Whether text fits a text field of this byte width without being cut. A path that does not fit must be
// refused where it is entered: a cut path would point the backup elsewhere.
bool fitsField(const QString& text, int width);
} // namespace JobItems
