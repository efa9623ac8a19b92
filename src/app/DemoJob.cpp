/*
 * Builds a sample job on disk and prints how it reads back. runDemo writes a few source files and
 * starts an empty job with LoadBackupSet. It adds a historized folder item over the whole source
 * and a packed item for one file, excludes "*.tmp" and sets the CHK task property. It then saves
 * the job to Demo.qvb and loads it again, so the printout comes from the reloaded table and shows
 * what was stored.
 */
#include "app/DemoJob.h"

#include "store/BackupSet.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "util/AppContext.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
bool writeFile(const QString& path, const QByteArray& content)
{
    // Parent folders are made first; a failure there shows up only as the open failing. A short
    // write also counts as a failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

QString yesNo(AppContext& ctx, bool value)
{
    return value ? ctx.tr(u"ja"_s) : ctx.tr(u"nein"_s);
}
} // namespace

int runDemo(AppContext& ctx, const QString& folder)
{
    // cleanPath drops a trailing slash before one is appended, so "/tmp/x/" and "/tmp/x" give the
    // same root.
    const QString root = QDir::cleanPath(folder.isEmpty() ? QDir::tempPath() + u"/qvsafe-demo"_s : folder) + u'/';
    const QString source = root + u"Quelle/"_s;
    const QString target = root + u"Ziel/"_s;
    const QString jobFile = root + u"Demo.qvb"_s;
    // && stops at the first file that cannot be written, so later files are not attempted.
    const bool written = writeFile(source + u"Briefe/Brief an Anna.txt"_s, "Liebe Anna,\n") &&
                         writeFile(source + u"Briefe/Rechnung März.txt"_s, "Summe: 42 EUR\n") &&
                         writeFile(source + u"Notizen.txt"_s, "Einkaufen\n") &&
                         writeFile(source + u"Entwurf.tmp"_s, "temporär\n");
    if (!written || !QDir().mkpath(target)) {
        print(ctx.tr(u"Der Ordner %1 kann nicht angelegt werden."_s, {root}));
        return 1;
    }

    LoadBackupSet(ctx, QString(), true, true, QString());
    cRecordset& table = *ctx.job.table;
    JobItem folderItem;
    folderItem.BackupFrom = source;
    folderItem.BackupTo = target;
    folderItem.IncludeSubFolders = true;
    folderItem.Checked = true;
    folderItem.bOption1 = true;
    JobItems::addItem(table, folderItem);
    JobItem fileItem;
    fileItem.BackupFrom = source + u"Notizen.txt"_s;
    fileItem.BackupTo = target + u"Gepackt/"_s;
    fileItem.Checked = true;
    // Only the file's name is kept under "Gepackt/", and the printout reads iZipFormat 1 as
    // packed.
    fileItem.bPreservePath = false;
    fileItem.iZipFormat = 1;
    JobItems::addItem(table, fileItem);
    JobItems::setExclusionRows(table, JobItems::JobExclusionRowId, {u"*.tmp"_s});
    subSetTaskProperty(table, u"CHK"_s, u"1"_s);
    ctx.job.mblnChanged = true;
    // Reloading makes the printed values come from the saved file rather than the in-memory items.
    // Either failure ends with code 1 and no message.
    if (!SaveBackupSet(ctx, jobFile) || !LoadBackupSet(ctx, jobFile, false, false, QString()))
        return 1;

    print(ctx.tr(u"Auftrag %1 gespeichert und neu geladen: %2"_s, {JobTitle(jobFile), jobFile}));
    for (const JobItem& item : JobItems::readItems(*ctx.job.table)) {
        print(ctx.tr(u"Element %1: %2 -> %3"_s, {QString::number(item.IdBackup), item.BackupFrom, item.BackupTo}));
        print(u"    "_s +
              ctx.tr(u"Aktiv: %1, Unterverzeichnisse: %2, historisiert: %3, gepackt: %4, ganzer Pfad: %5"_s,
                     {yesNo(ctx, item.Checked), yesNo(ctx, item.IncludeSubFolders), yesNo(ctx, item.bOption1),
                      yesNo(ctx, item.iZipFormat == 1), yesNo(ctx, item.bPreservePath)}));
    }
    print(ctx.tr(u"Ausgeschlossen: %1"_s,
                 {JobItems::exclusionRows(*ctx.job.table, JobItems::JobExclusionRowId).join(u", "_s)}));
    print(ctx.tr(u"Nach der Sicherung prüfen: %1"_s,
                 {yesNo(ctx, fctGetTaskProperty(*ctx.job.table, u"CHK"_s, u"0"_s) == u"1"_s)}));
    return 0;
}
