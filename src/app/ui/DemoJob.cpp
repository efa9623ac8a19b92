/*
 * Runs the --demo. It prepares a folder of its own, points the context's registry files into it
 * and writes a sample source tree there. It then builds a job with a folder item that keeps
 * versions and a single-file item, excludes *.tmp, saves and reloads the job, and backs it up
 * twice, with one file changed and one added in between. Finally it prints the job, the target's
 * files with historized copies marked, and each log file.
 */
#include "app/ui/DemoJob.h"

#include "engine/AppContext.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "mail/SmtpLogMailer.h"
#include "engine/HistorizedVersions.h"
#include "engine/ui/QPrinterLogPrinter.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "util/ConsoleUi.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
bool writeFile(const QString& path, const QByteArray& content)
{
    // The parent folders are made first; a failure there only shows up as the open failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // True only when every byte was written; empty content writes 0 of 0 bytes and counts as
    // success.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void print(const QString& line, std::FILE* stream = stdout)
{
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

QString yesNo(AppContext& ctx, bool value)
{
    return value ? ctx.tr(u"ja"_s) : ctx.tr(u"nein"_s);
}

void printJob(AppContext& ctx, const QString& jobFile)
{
    print(ctx.tr(u"Auftrag %1 gespeichert und neu geladen: %2"_s, {titleOfJob(jobFile), jobFile}));
    for (const JobItem& item : JobItems::readItems(*ctx.job.table)) {
        // One line per item of the reloaded job, followed by its flags.
        print(ctx.tr(u"Element %1: %2 -> %3"_s, {QString::number(item.idBackup), item.backupFrom, item.backupTo}));
        print(u"    "_s +
              ctx.tr(u"Aktiv: %1, Unterverzeichnisse: %2, historisiert: %3, gepackt: %4, ganzer Pfad: %5"_s,
                     {yesNo(ctx, item.checked), yesNo(ctx, item.includeSubFolders), yesNo(ctx, item.keepVersions),
                      yesNo(ctx, item.zipFormat == ZipFormat::Zipped), yesNo(ctx, item.preservePath)}));
    }
    print(ctx.tr(u"Ausgeschlossen: %1"_s,
                 {JobItems::exclusionRows(*ctx.job.table, JobItems::JobExclusionRowId).join(u", "_s)}));
}

void printTree(AppContext& ctx, const QString& target)
{
    print(QString());
    print(ctx.tr(u"Inhalt des Ziels %1:"_s, {target}));
    QStringList files;
    QDirIterator it(target, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // mid(target.size()) strips the target prefix, which ends in '/'. For example
    // "/tmp/qvsafe-demo/Ziel/Einzeln/Notizen.txt" becomes "Einzeln/Notizen.txt".
    while (it.hasNext())
        files << it.next().mid(target.size());
    // The listing is sorted because the iterator's order depends on the file system.
    files.sort();
    for (const QString& file : files)
        print(u"    "_s + file +
              (isHistorizedCopyName(file) ? u"    <- "_s + ctx.tr(u"historisierte Version"_s) : QString()));
}

void printLogs(AppContext& ctx, const QString& logFolder)
{
    // Only .txt files directly in the log folder are printed, in name order.
    for (const QFileInfo& log : QDir(logFolder).entryInfoList({u"*.txt"_s}, QDir::Files, QDir::Name)) {
        print(QString());
        print(ctx.tr(u"Protokoll %1:"_s, {log.filePath()}));
        QFile file(log.filePath());
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                print(u"    "_s + QString::fromUtf8(line));
    }
}

// The demo starts afresh in a folder it made itself, marked by a file inside: a new folder is made and marked,
// an empty one is marked, a marked one is emptied. Any other folder holds the user's files and stays as it is
// (false).
bool prepareDemoFolder(const QString& root)
{
    // root ends with '/', so the marker lies inside the folder.
    const QString marker = root + u".qvsafe-demo"_s;
    const QFileInfo folder(root);
    // The symbolic-link test also catches a link that points nowhere, which exists() reports as
    // missing; a link is never taken as ours or as empty.
    if (folder.exists() || folder.isSymLink()) {
        const bool ours = folder.isDir() && !folder.isSymLink() && QFileInfo(marker).isFile();
        const bool empty = folder.isDir() && !folder.isSymLink() &&
                           QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!ours && !empty)
            return false;
        // A folder of ours is removed whole, marker included, and the marker is written again
        // below.
        if (ours && !QDir(root).removeRecursively())
            return false;
    }
    // For a folder that does not exist yet, writeFile makes it through mkpath.
    return writeFile(marker, QByteArray());
}

int runBackup(AppContext& ctx, const QString& jobFile)
{
    QPrinterLogPrinter printer;
    // The demo run uses the SMTP mailer, unlike the one-shot role in main.
    const std::unique_ptr<LogMailer> mailer = makeSmtpLogMailer(ctx);
    BackupRun run(ctx, printer, *mailer);
    // Set before each run.
    ctx.run.silentMode = true; // like "/start": no questions, messages on the console
    run.makeBackupNow(jobFile);
    return run.exitCode();
}
} // namespace

int runDemo(const QString& folder, const QString& programFolder)
{
    const QString temporary = QDir::tempPath(); // empty when $TMPDIR names no folder: never the root folder then
    const QString defaultFolder = (temporary.isEmpty() ? u"/tmp"_s : temporary) + u"/qvsafe-demo"_s;
    // cleanPath drops a trailing slash and exactly one is appended, so "/tmp/x/" and "/tmp/x" both
    // give "/tmp/x/".
    const QString root = QDir::cleanPath(folder.isEmpty() ? defaultFolder : folder) + u'/';
    ConsoleUi ui(stdout);
    SystemClock clock;
    // All three registry files lie under the demo folder, so the settings changed below stay
    // there.
    AppContext ctx(ui, clock,
                   RegistryFiles{root + u"settings/user.reg"_s, root + u"settings/machine.reg"_s,
                                 root + u"settings/machine-user.reg"_s},
                   programFolder);
    // The language has to be loaded before the translated folder and file names below are made.
    loadLanguageSetting(ctx.registry, ctx.translator, QLocale::system());
    // The demo's folders and files are named in the user's language.
    const QString source = root + ctx.tr(u"Quelle"_s) + u'/';
    const QString target = root + ctx.tr(u"Ziel"_s) + u'/';
    const QString jobFile = root + u"Demo.qvb"_s;
    const QString letter = ctx.tr(u"Briefe/Brief an Anna.txt"_s);
    const QString holiday = ctx.tr(u"Fotos/Urlaub 2026/"_s);
    const QString notes = ctx.tr(u"Notizen.txt"_s);
    if (!prepareDemoFolder(root)) {
        print(ctx.tr(u"Der Ordner %1 wurde nicht von der Vorführung angelegt und bleibt unverändert; wählen Sie einen "
                     u"neuen oder leeren Ordner."_s,
                     {root}),
              stderr);
        // 2 means the folder was refused; write failures below return 1.
        return 2;
    }
    // Logging each file gives printLogs something to show.
    ctx.settings.setNumber(Setting::LoggingOn, 1);
    ctx.settings.setNumber(Setting::LoggingEachFile, 1);
    ctx.settings.setText(Setting::LogFolder, root + u"LOG/"_s);

    // The && chain stops at the first failed write. Entwurf.tmp is written so that the *.tmp
    // exclusion has a file to leave out.
    const bool written = writeFile(source + letter, "Liebe Anna,\n") &&
                         writeFile(source + ctx.tr(u"Briefe/Rechnung März.txt"_s), "Summe: 42 EUR\n") &&
                         writeFile(source + holiday + ctx.tr(u"Strand.txt"_s), "Sonne\n") &&
                         writeFile(source + notes, "Einkaufen\n") &&
                         writeFile(source + ctx.tr(u"Entwurf.tmp"_s), "temporär\n");
    if (!written || !QDir().mkpath(target)) {
        print(ctx.tr(u"Der Ordner %1 kann nicht angelegt werden."_s, {root}));
        return 1;
    }

    // Called with an empty file name before the items are added to ctx.job.table.
    loadBackupSet(ctx, QString(), true, true, QString());
    Recordset& table = *ctx.job.table;
    JobItem folderItem;
    folderItem.backupFrom = source;
    folderItem.backupTo = target;
    folderItem.includeSubFolders = true;
    folderItem.checked = true;
    // Versions are kept, so the letter changed before the second run leaves a historized copy,
    // which printTree marks.
    folderItem.keepVersions = true;
    JobItems::addItem(table, folderItem);
    JobItem fileItem;
    fileItem.backupFrom = source + notes;
    fileItem.backupTo = target + ctx.tr(u"Einzeln"_s) + u'/';
    fileItem.checked = true;
    // Without the whole path, the single file lands directly in the Einzeln folder.
    fileItem.preservePath = false;
    JobItems::addItem(table, fileItem);
    JobItems::setExclusionRows(table, JobItems::JobExclusionRowId, {u"*.tmp"_s});
    ctx.job.changed = true;
    // Reloading from the file means printJob shows what was actually saved.
    if (!saveBackupSet(ctx, jobFile) || !loadBackupSet(ctx, jobFile, false, false, QString()))
        return 1;
    printJob(ctx, jobFile);

    print(QString());
    print(ctx.tr(u"Erste Sicherung:"_s));
    // The first run's exit code is ignored; only the second run's is returned.
    runBackup(ctx, jobFile);

    // One changed file and one new file give the second run something to save.
    writeFile(source + letter, "Liebe Anna,\nvielen Dank für den Brief!\n");
    writeFile(source + holiday + ctx.tr(u"Berge.txt"_s), "Schnee\n");
    print(QString());
    print(ctx.tr(u"Zweite Sicherung, nachdem zwei Dateien geändert oder neu angelegt wurden:"_s));
    const int exitCode = runBackup(ctx, jobFile);

    printTree(ctx, target);
    printLogs(ctx, root + u"LOG/"_s);
    return exitCode;
}
