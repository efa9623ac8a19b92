#include "scheduler/AutoBackupDefinitions.h"

#include "scheduler/AutoStartRegistration.h"

#include "engine/AppContext.h"
#include "engine/IncompatibleFile.h"
#include "engine/ShowMessage.h"
#include "store/AppDataFolder.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
const QByteArray definitionsFileId = "qvb"_ba;
}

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
    const QString dataFolder = appDataPath(ctx) + u"Quarvel Software/"_s;
    QDir().mkpath(dataFolder);
    ctx.autoBackupFile = dataFolder + u"atb3.dta"_s;
    if (QFileInfo::exists(ctx.autoBackupFile))
        return;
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
    ctx.autoBackups = std::make_unique<Recordset>();
    Recordset& table = *ctx.autoBackups;
    const QString& path = ctx.autoBackupFile;
    if (!QFileInfo::exists(path)) {
        appendAutoBackupColumns(table);
        return true;
    }
    try {
        table.openFile(path, definitionsFileId, AutoBackupDefinitions::FileVersion, ctx);
        appendAutoBackupColumns(table);
        return true;
    } catch (const QvError& error) {
        if (error.number() == QvErr::NotCompatible) {
            rejectIncompatibleFile(ctx, path, true);
            appendAutoBackupColumns(table);
        }
        MessageRequest request;
        request.text = ctx.tr(u"Fehler beim Ladevorgang der automatischen Datensicherungen!"_s) + u" ("_s +
                       error.description() + u')';
        request.buttons = vb::Critical | vb::SystemModal;
        showMessage(ctx, request);
        return false;
    }
}

bool saveAutoBackups(AppContext& ctx)
{
    try {
        ctx.autoBackups->saveFile(ctx.autoBackupFile, definitionsFileId, AutoBackupDefinitions::FileVersion,
                                  ctx.translator);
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
    if (!loadRecordset(ctx))
        return;
    const QString oldPath = pathFrom.toLower();
    for (auto cursor = ctx.autoBackups->clone(); !cursor->eof(); cursor->moveNext()) {
        if (cursor->field(col::File).toString().toLower() == oldPath)
            cursor->setField(col::File, pathTo);
    }
    if (!saveAutoBackups(ctx))
        return;
    const QString oldJob = QFileInfo(pathFrom).canonicalFilePath();
    if (!oldJob.isEmpty() && oldJob != QFileInfo(pathTo).canonicalFilePath())
        QFile::remove(pathFrom);
}

void deleteJobAutoBackups(AppContext& ctx, const QString& jobPath)
{
    bool deleted = false;
    auto cursor = ctx.autoBackups->clone();
    while (!cursor->eof()) {
        if (cursor->field(col::File).toString() == jobPath) {
            cursor->deleteRow();
            deleted = true;
        } else {
            cursor->moveNext();
        }
    }
    if (deleted)
        saveAutoBackups(ctx);
}
