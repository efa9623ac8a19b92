#include "scheduler/AutoBackupDefinitions.h"

#include "engine/ShowMessage.h"
#include "store/AppDataFolder.h"
#include "engine/IncompatibleFile.h"
#include "store/cRecordset.h"
#include "engine/AppContext.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
const QByteArray definitionsFileId = "qvb"_ba;
}

void subAppendAutoBackupColumns(cRecordset& table)
{
    table.AppendColumn(col::Id, RsType::Integer, 0);
    table.AppendColumn(col::File, RsType::VarChar, AutoBackupDefinitions::FileFieldWidth);
    table.AppendColumn(col::Description, RsType::VarChar, 255);
    table.AppendColumn(col::Modus, RsType::UnsignedTinyInt, 0);
    table.AppendColumn(col::Stunden, RsType::UnsignedTinyInt, 0);
    table.AppendColumn(col::Uhrzeit, RsType::VarChar, 255);
    table.AppendColumn(col::Wochentag, RsType::UnsignedTinyInt, 0);
    table.AppendColumn(col::bWhileWorking, RsType::Boolean, 0);
    table.AppendColumn(col::Minuten, RsType::SmallInt, 0);
    table.AppendColumn(col::LastStartedAt, RsType::Date, 0);
    table.AppendColumn(col::iOption1, RsType::Integer, 0);
    table.AppendColumn(col::sOption1, RsType::VarChar, 64);
    table.AppendColumn(col::bOption1, RsType::Boolean, 0);
    table.AppendColumn(col::bOption2, RsType::Boolean, 0);
    table.AppendColumn(col::dExecutionDay, RsType::Date, 0);
    table.AppendColumn(col::dNachholenDay, RsType::Date, 0);
    table.AppendColumn(col::DriveName, RsType::VarChar, 32);
    table.AppendColumn(col::AdjustPath, RsType::Boolean, 0);
    table.AppendColumn(col::Nachholen, RsType::Boolean, 0, true);
    table.AppendColumn(col::bChanged, RsType::Boolean, 0, false);
    table.AppendColumn(col::bActive, RsType::Boolean, 0, true);
}

void locateAutoBackupFile(AppContext& ctx)
{
    const QString dataFolder = AppDataFolder(ctx) + u"Quarvel Software/"_s;
    QDir().mkpath(dataFolder);
    ctx.AutoBackupFile = dataFolder + u"atb3.dta"_s;
    if (QFileInfo::exists(ctx.AutoBackupFile))
        return;
    for (const QString& folder : {ctx.programFolder, dataFolder}) {
        const QString olderFile = folder + u"atb.dta"_s;
        if (!QFileInfo(olderFile).isFile()) // a FIFO or a device would never end the copy
            continue;
        // Set aside only once taken over, so that a failed copy is tried again at the next start.
        if (QFile::copy(olderFile, ctx.AutoBackupFile))
            QFile::rename(olderFile, folder + u"atb.dta_old"_s);
        return;
    }
}

bool LoadRecordSet(AppContext& ctx)
{
    ctx.autoBackups = std::make_unique<cRecordset>();
    cRecordset& table = *ctx.autoBackups;
    const QString& path = ctx.AutoBackupFile;
    if (!QFileInfo::exists(path)) {
        subAppendAutoBackupColumns(table);
        return true;
    }
    try {
        table.OpenFile(path, definitionsFileId, AutoBackupDefinitions::FileVersion, ctx);
        subAppendAutoBackupColumns(table);
        return true;
    } catch (const QvError& error) {
        if (error.number() == QvErr::NotCompatible) {
            rejectIncompatibleFile(ctx, path, true);
            subAppendAutoBackupColumns(table);
        }
        MessageRequest request;
        request.text = ctx.tr(u"Fehler beim Ladevorgang der automatischen Datensicherungen!"_s) + u" ("_s +
                       error.description() + u')';
        request.buttons = vb::Critical | vb::SystemModal;
        ShowMessage(ctx, request);
        return false;
    }
}

bool saveAutoBackups(AppContext& ctx)
{
    try {
        ctx.autoBackups->SaveFile(ctx.AutoBackupFile, definitionsFileId, AutoBackupDefinitions::FileVersion,
                                  ctx.translator);
        return true;
    } catch (const QvError& error) {
        MessageRequest request;
        request.text =
            ctx.tr(u"Fehler beim Speichern von:"_s) + u' ' + ctx.AutoBackupFile + u"\n\n("_s + error.description() +
            u")\n\n"_s +
            ctx.tr(
                u"Möglicherweise müssen Sie Administrator-Rechte haben, um geplante Sicherungen speichern zu können!"_s);
        request.buttons = vb::Information;
        ShowMessage(ctx, request);
        return false;
    }
}

void subRenameTask(AppContext& ctx, const QString& p_sPathFrom, const QString& p_sPathTo)
{
    if (!LoadRecordSet(ctx))
        return;
    const QString oldPath = p_sPathFrom.toLower();
    for (auto cursor = ctx.autoBackups->Clone(); !cursor->Eof(); cursor->MoveNext()) {
        if (cursor->Fields(col::File).toString().toLower() == oldPath)
            cursor->setFields(col::File, p_sPathTo);
    }
    if (!saveAutoBackups(ctx))
        return;
    const QString oldJob = QFileInfo(p_sPathFrom).canonicalFilePath();
    if (!oldJob.isEmpty() && oldJob != QFileInfo(p_sPathTo).canonicalFilePath())
        QFile::remove(p_sPathFrom);
}

void deleteJobAutoBackups(AppContext& ctx, const QString& jobPath)
{
    bool deleted = false;
    auto cursor = ctx.autoBackups->Clone();
    while (!cursor->Eof()) {
        if (cursor->Fields(col::File).toString() == jobPath) {
            cursor->Delete();
            deleted = true;
        } else {
            cursor->MoveNext();
        }
    }
    if (deleted)
        saveAutoBackups(ctx);
}
