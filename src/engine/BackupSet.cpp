#include "engine/BackupSet.h"

#include "engine/AppContext.h"
#include "engine/IncompatibleFile.h"
#include "engine/ShowMessage.h"
#include "store/AppDataFolder.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/RecentFiles.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
const QByteArray jobFileId = "qvb"_ba;
constexpr int jobDialogFlags = 34822; // hide read-only, overwrite prompt, path must exist, no read-only return

void reportCritical(AppContext& ctx, const QString& text)
{
    MessageRequest request;
    request.text = text;
    request.buttons = vb::Critical;
    showMessage(ctx, request);
}

// The file dialog request of opening and saving, in the default job folder (created when missing).
FileDialogRequest jobFileDialog(AppContext& ctx, const QString& defaultExtension, const QString& initialFolder)
{
    FileDialogRequest request;
    request.filter = ctx.tr(u"Backup Auftrag"_s) + u" (*.qvb)|*.qvb"_s;
    request.defaultExtension = defaultExtension;
    request.initialFolder = initialFolder;
    if (request.initialFolder.isEmpty()) {
        request.initialFolder = defaultJobFolder(ctx);
        QDir().mkpath(request.initialFolder);
    }
    request.flags = jobDialogFlags;
    return request;
}

void setCaption(AppContext& ctx)
{
    const QString title =
        ctx.job.fileName.isEmpty() ? ctx.tr(u"(Ungespeicherter Auftrag)"_s) : titleOfJob(ctx.job.fileName);
    ctx.job.caption = ctx.tr(u"%Productname%"_s) + u" - "_s + title;
}

// What follows once the job's table is in place: the columns of this version, the caption, the check box,
// the changed flag and the recent list.
void finishLoad(AppContext& ctx)
{
    CurrentJob& job = ctx.job;
    JobItems::appendJobColumns(*job.table);
    setCaption(ctx);
    job.onlyChangedFiles = taskProperty(*job.table, u"IKR"_s, u"1"_s) != u"0"_s;
    job.changed = false;
    addToRecentFiles(ctx.registry, job.fileName);
}

void startNewJob(AppContext& ctx)
{
    ctx.job.table = std::make_unique<Recordset>();
    ctx.job.fileName.clear();
    finishLoad(ctx);
}

// Asks for the job to open: the job chooser when the initial folder lies in the default job folder, else the
// file dialog. Empty when the user chose none.
QString askForJobFile(AppContext& ctx, const QString& initialFolder)
{
    const QString jobFolder = defaultJobFolder(ctx);
    QString folder = initialFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (folder.toLower().startsWith(jobFolder.toLower()))
        return ctx.ui.chooseJob(jobFolder, false);
    return ctx.ui.openFileDialog(jobFileDialog(ctx, u"*.qvb"_s, initialFolder));
}

// Throws QvError when an existing file cannot be removed.
void removeIfExists(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw QvError(QvErr::FailedStep, file.errorString());
}
} // namespace

QString defaultJobFolder(AppContext& ctx)
{
    return appDataPath(ctx) + u"Quarvel Software/Backup/"_s;
}

QString titleOfJob(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.size() >= 4 && name.at(name.size() - 4) == u'.')
        name.chop(4);
    return name;
}

bool loadBackupSet(AppContext& ctx, const QString& fileName, bool createNew, bool suppressNotFound,
                   const QString& initialFolder)
{
    if (!offerToSaveChanges(ctx))
        return false;
    if (createNew) {
        startNewJob(ctx);
        return true;
    }

    const QString name = fileName.isEmpty() ? askForJobFile(ctx, initialFolder) : fileName;
    if (name.isEmpty())
        return false;

    if (!QFileInfo::exists(name)) {
        if (!suppressNotFound || ctx.run.silentMode)
            reportCritical(
                ctx,
                ctx.tr(u"Der Auftrag %1 kann nicht gefunden werden."_s, {name}) + u'\n' +
                    ctx.tr(u"Überprüfen Sie, ob die Datei existiert, und das Laufwerk korrekt angeschlossen ist."_s));
        startNewJob(ctx);
        return false;
    }

    auto table = std::make_unique<Recordset>();
    try {
        table->openFile(name, jobFileId, BackupSet::FileVersion, ctx);
    } catch (const QvError& error) {
        if (error.number() == QvErr::NotCompatible)
            rejectIncompatibleFile(ctx, name, false);
        else
            reportCritical(ctx, ctx.tr(u"Fehler beim Öffnen des Auftrages:"_s) + u' ' + name + u" ("_s +
                                    error.description() + u')');
        startNewJob(ctx);
        return false;
    }
    ctx.job.table = std::move(table);
    ctx.job.fileName = name;
    finishLoad(ctx);
    return true;
}

bool saveBackupSet(AppContext& ctx, const QString& fileName)
{
    CurrentJob& job = ctx.job;
    const QString name = fileName.isEmpty() ? ctx.ui.saveFileDialog(jobFileDialog(ctx, u".qvb"_s, {})) : fileName;
    if (name.isEmpty())
        return false;

    // SaveFile replaces the job file whole, so the previous one stays in place until the new one is complete;
    // the copy beside it is removed after a successful save only.
    const QString safetyCopy = name + u".b~k"_s;
    try {
        removeIfExists(safetyCopy);
        QFile previous(name);
        if (previous.exists() && !previous.copy(safetyCopy))
            throw QvError(QvErr::FailedStep, previous.errorString());
        setTaskProperty(*job.table, u"IKR"_s, job.onlyChangedFiles ? u"1"_s : u"0"_s);
        job.table->saveFile(name, jobFileId, BackupSet::FileVersion, ctx.translator);
        job.fileName = name;
        setCaption(ctx);
        QFile::remove(safetyCopy);
        job.changed = false;
        addToRecentFiles(ctx.registry, name);
        return true;
    } catch (const QvError& error) {
        reportCritical(ctx, error.description());
        return false;
    }
}

bool offerToSaveChanges(AppContext& ctx)
{
    if (!ctx.job.changed)
        return true;
    MessageRequest question;
    question.text = ctx.tr(u"Möchten Sie die Änderungen am aktuellen Auftrag speichern?"_s);
    question.buttons = vb::YesNoCancel | vb::Question;
    question.silentAnswer = vb::Cancel; // nobody to ask during a run: keep the job as it is
    const int answer = showMessage(ctx, question);
    if (answer == vb::Cancel)
        return false;
    // A save that fails or is cancelled keeps the job: going on would lose the changes.
    return answer != vb::Yes || saveBackupSet(ctx, ctx.job.fileName);
}
