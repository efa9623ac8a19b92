/*
 * Keeps the automatic-backup definitions in ctx.autoBackups together with ctx.autoBackupsBase, a
 * snapshot of what was last read or written. locateAutoBackupFile() must run first to set
 * ctx.autoBackupFile, taking over an older file when needed. loadRecordset() replaces the table
 * and its base. saveAutoBackups() holds a lock file while it re-reads the file, merges this
 * instance's changes against the base, writes the result and takes it back with a new base.
 * renameJob() and deleteJobAutoBackups() edit rows and then save as the user.
 */
#include "scheduler/AutoBackupDefinitions.h"

#include "scheduler/AutoStartRegistration.h"
#include "scheduler/DefinitionMerge.h"

#include "engine/AppContext.h"
#include "engine/IncompatibleFile.h"
#include "engine/ShowMessage.h"
#include "platform/ErrnoMap.h"
#include "platform/LockFile.h"
#include "platform/RenameNoReplace.h"
#include "store/AppDataFolder.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
const QByteArray definitionsFileId = "qvb"_ba;

// The load error box, with where the unreadable file was kept when it was set aside.
void showLoadError(AppContext& ctx, const QvError& error, const QString& keptAs)
{
    MessageRequest request;
    request.text =
        ctx.tr(u"Fehler beim Ladevorgang der automatischen Datensicherungen!"_s) + u" ("_s + error.description() + u')';
    if (!keptAs.isEmpty())
        request.text += u"\n\n"_s + ctx.tr(u"Die unlesbare Datei wurde unter %1 aufbewahrt."_s, {keptAs});
    request.buttons = vb::Critical | vb::SystemModal;
    showMessage(ctx, request);
}
} // namespace

// Also applied after a file has been opened or has failed to open, so the table always has these
// columns.
void appendAutoBackupColumns(Recordset& table)
{
    table.appendColumn(col::Id, RsType::Integer, 0);
    table.appendColumn(col::File, RsType::VarChar, AutoBackupDefinitions::FileFieldWidth);
    table.appendColumn(col::Description, RsType::VarChar, 255);
    table.appendColumn(col::Modus, RsType::UnsignedTinyInt, 0);
    table.appendColumn(col::Stunden, RsType::UnsignedTinyInt, 0);
    table.appendColumn(col::Uhrzeit, RsType::VarChar, 255);
    table.appendColumn(col::Wochentag, RsType::UnsignedTinyInt, 0);
    table.appendColumn(col::bWhileWorking, RsType::Boolean, 0);
    table.appendColumn(col::Minuten, RsType::SmallInt, 0);
    table.appendColumn(col::LastStartedAt, RsType::Date, 0);
    table.appendColumn(col::iOption1, RsType::Integer, 0);
    table.appendColumn(col::sOption1, RsType::VarChar, 64);
    table.appendColumn(col::bOption1, RsType::Boolean, 0);
    table.appendColumn(col::bOption2, RsType::Boolean, 0);
    table.appendColumn(col::dExecutionDay, RsType::Date, 0);
    table.appendColumn(col::dNachholenDay, RsType::Date, 0);
    table.appendColumn(col::DriveName, RsType::VarChar, 32);
    table.appendColumn(col::AdjustPath, RsType::Boolean, 0);
    table.appendColumn(col::Nachholen, RsType::Boolean, 0, true);
    table.appendColumn(col::bChanged, RsType::Boolean, 0, false);
    table.appendColumn(col::bActive, RsType::Boolean, 0, true);
}

void locateAutoBackupFile(AppContext& ctx)
{
    // The folder is created first so that the definitions file and its lock file can be written
    // there.
    const QString dataFolder = appDataPath(ctx) + u"Quarvel Software/"_s;
    QDir().mkpath(dataFolder);
    ctx.autoBackupFile = dataFolder + u"atb3.dta"_s;
    // The older file is only taken over when no current one exists.
    if (QFileInfo::exists(ctx.autoBackupFile))
        return;
    // The program folder is checked before the data folder. The first regular file found ends the
    // search, whether or not the copy worked.
    for (const QString& folder : {ctx.programFolder, dataFolder}) {
        const QString olderFile = folder + u"atb.dta"_s;
        if (!QFileInfo(olderFile).isFile()) // a FIFO or a device would never end the copy
            continue;
        // Set aside only once taken over, so that a failed copy is tried again at the next start.
        if (QFile::copy(olderFile, ctx.autoBackupFile))
            QFile::rename(olderFile, folder + u"atb.dta_old"_s);
        return;
    }
}

bool loadRecordset(AppContext& ctx)
{
    // Every load starts with a fresh table, so rows from an earlier load never remain.
    ctx.autoBackups = std::make_unique<Recordset>();
    Recordset& table = *ctx.autoBackups;
    const QString& path = ctx.autoBackupFile;
    // Without a file, the table is empty and the base is an empty snapshot, so the first save
    // merges against nothing.
    if (!QFileInfo::exists(path)) {
        appendAutoBackupColumns(table);
        ctx.autoBackupsBase = DefinitionSnapshot();
        return true;
    }
    try {
        table.openFile(path, definitionsFileId, AutoBackupDefinitions::FileVersion, ctx);
        appendAutoBackupColumns(table);
        ctx.autoBackupsBase = snapshotDefinitions(table);
        return true;
    } catch (const QvError& error) {
        // The table still gets its columns so the editor can work with it. Resetting the base
        // makes program saves refuse to write until a later load succeeds.
        appendAutoBackupColumns(table);
        ctx.autoBackupsBase.reset();
        QString keptAs;
        // Only an incompatible file is rejected and set aside; other errors leave it in place.
        if (error.number() == QvErr::NotCompatible) {
            rejectIncompatibleFile(ctx, path, false);
            try {
                keptAs = setDamagedFileAside(ctx);
            } catch (const QvError&) { // it stays where it is, and is not written over by the program either
            }
        }
        showLoadError(ctx, error, keptAs);
        return false;
    }
}

QString setDamagedFileAside(AppContext& ctx)
{
    const QString& path = ctx.autoBackupFile;
    // The first free name wins: atb3.dta.### first, then atb3.dta.2.###, atb3.dta.3.### and so on.
    // A name that already exists (EEXIST) tries the next number, any other error is thrown, and
    // existing files are never replaced.
    for (int number = 1;; ++number) {
        const QString aside =
            number == 1 ? QString(path + u".###"_s) : QString(path + u'.' + QString::number(number) + u".###"_s);
        const int error = renameNoReplace(path, aside);
        if (error == 0)
            return aside;
        if (error != EEXIST)
            throw ErrnoMap::systemErrorAt(path, error);
    }
}

namespace {
// The definitions file as it is now, with every column, merged with what this instance changed; nothing when
// nothing may be written.
std::unique_ptr<Recordset> mergedWithFile(AppContext& ctx, SaveBy by)
{
    Recordset& mine = *ctx.autoBackups;
    auto file = std::make_unique<Recordset>();
    if (QFileInfo::exists(ctx.autoBackupFile)) {
        try {
            file->openFile(ctx.autoBackupFile, definitionsFileId, AutoBackupDefinitions::FileVersion, ctx);
        } catch (const QvError& error) {
            // A program save never overwrites a file it cannot read. A user save sets the file
            // aside instead (that step may throw into saveAutoBackups) and writes its own table.
            if (by == SaveBy::Program) {
                showLoadError(ctx, error, QString());
                return nullptr;
            }
            MessageRequest request;
            request.text = ctx.tr(u"Die unlesbare Datei wurde unter %1 aufbewahrt."_s, {setDamagedFileAside(ctx)});
            request.buttons = vb::Information;
            showMessage(ctx, request);
            return mine.clone(); // written as it is: there is nothing to merge with
        }
    }
    appendAutoBackupColumns(*file);
    // The merge uses the base from the last load or save, or an empty snapshot when there is none.
    mergeDefinitions(*file, mine, ctx.autoBackupsBase.value_or(DefinitionSnapshot()));
    return file;
}
} // namespace

bool saveAutoBackups(AppContext& ctx, SaveBy by)
{
    // A program save needs a base from a successful load.
    if (by == SaveBy::Program && !ctx.autoBackupsBase)
        return false;
    Recordset& mine = *ctx.autoBackups;
    const qint32 position = mine.absolutePosition();
    // The guard restores the row position on every exit path, including a thrown error.
    const auto restorePosition = qScopeGuard([&mine, position] { mine.setAbsolutePosition(position); });
    try {
        {
            if (ctx.autoBackupFile.isEmpty()) // never located: no lock file in the working folder
                throw ErrnoMap::systemErrorAt(ctx.autoBackupFile, ENOENT);
            // The lock covers the re-read, the merge and the write, so two instances cannot
            // interleave them. The inner block releases it before the autostart registration.
            const int lock = LockFile::lock(ctx.autoBackupFile + u".lock"_s);
            const auto unlock = qScopeGuard([lock] { LockFile::unlock(lock); });
            const std::unique_ptr<Recordset> merged = mergedWithFile(ctx, by);
            if (!merged)
                return false;
            merged->saveFile(ctx.autoBackupFile, definitionsFileId, AutoBackupDefinitions::FileVersion, ctx.translator);
            // After the write, this instance takes over the merged rows and uses them as its new
            // base, so a following save only merges later changes.
            takeOverMerged(mine, *merged);
            ctx.autoBackupsBase = snapshotDefinitions(mine);
        }
        registerAutoStart(ctx, QCoreApplication::applicationFilePath());
        return true;
    } catch (const QvError& error) {
        MessageRequest request;
        request.text =
            ctx.tr(u"Fehler beim Speichern von:"_s) + u' ' + ctx.autoBackupFile + u"\n\n("_s + error.description() +
            u")\n\n"_s +
            ctx.tr(
                u"Möglicherweise müssen Sie Administrator-Rechte haben, um geplante Sicherungen speichern zu können!"_s);
        request.buttons = vb::Information;
        showMessage(ctx, request);
        return false;
    }
}

void renameJob(AppContext& ctx, const QString& pathFrom, const QString& pathTo)
{
    // The definitions are reloaded first so the rename applies to the current file.
    if (!loadRecordset(ctx))
        return;
    const QString oldPath = pathFrom.toLower();
    for (auto cursor = ctx.autoBackups->clone(); !cursor->eof(); cursor->moveNext()) {
        // Paths are compared case-insensitively; for example, C:\Jobs\A.qvj matches c:\jobs\a.qvj.
        if (cursor->field(col::File).toString().toLower() == oldPath)
            cursor->setField(col::File, pathTo);
    }
    // The old job file is kept when saving failed.
    if (!saveAutoBackups(ctx, SaveBy::User))
        return;
    const QString oldJob = QFileInfo(pathFrom).canonicalFilePath();
    // An empty canonical path means the old file is missing. A target that resolves to the same
    // file, as in a case-only rename, is not deleted.
    if (!oldJob.isEmpty() && oldJob != QFileInfo(pathTo).canonicalFilePath())
        QFile::remove(pathFrom);
}

void deleteJobAutoBackups(AppContext& ctx, const QString& jobPath)
{
    bool deleted = false;
    // Unlike renameJob(), no reload happens first, and paths must match exactly.
    auto cursor = ctx.autoBackups->clone();
    while (!cursor->eof()) {
        if (cursor->field(col::File).toString() == jobPath) {
            // The cursor only moves on when a row stays, so the loop relies on deleteRow() leaving
            // the cursor on the following row.
            cursor->deleteRow();
            deleted = true;
        } else {
            cursor->moveNext();
        }
    }
    // A save happens only when a row was removed; its result is not checked.
    if (deleted)
        saveAutoBackups(ctx, SaveBy::User);
}
