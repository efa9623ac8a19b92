/*
 * Decides at start what the process does. StartUp::run settles service mode first, since that sets
 * the registry's settings root before any later setting is read. It then parses the command line
 * and loads the language, locates the job and the automatic-backup definitions, and finally loads
 * the job itself for the roles that need it. Each fallible stage goes through step, which turns an
 * error into a yes/no question; answering no gives role Ended with exit code 1. "/silent" and
 * "/start" return before the job is loaded.
 */
#include "app/StartUp.h"

#include "app/ServiceMode.h"
#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "engine/ShowMessage.h"
#include "platform/AccessCheck.h"
#include "platform/AppFolders.h"
#include "platform/LogonRegistration.h"
#include "platform/ProcessControl.h"
#include "platform/TrustedFile.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoStartRegistration.h"
#include "util/QvError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
// Why a job in the current folder is not taken: the scripts it names would run with the rights of this process.
QString doubtText(AppContext& ctx, TrustedFile::Doubt doubt, const QString& path)
{
    const QString owner = AccessCheck::ownerAndMode(path);
    switch (doubt) {
    case TrustedFile::Doubt::None:
        break;
    case TrustedFile::Doubt::LinkOfOtherUser:
        return ctx.tr(u"Der Weg zu %1 führt über eine symbolische Verknüpfung eines anderen Benutzers."_s, {path});
    case TrustedFile::Doubt::OtherOwner:
        return ctx.tr(u"%1 gehört einem anderen Benutzer (%2)."_s, {path, owner});
    case TrustedFile::Doubt::WritableByOthers:
        return ctx.tr(u"Andere Benutzer dürfen %1 ändern (%2)."_s, {path, owner});
    case TrustedFile::Doubt::Unreadable:
        return ctx.tr(u"%1 kann nicht geprüft werden."_s, {path});
    // This case reports the owner and mode of the containing folder, not of the file.
    case TrustedFile::Doubt::FolderOpenToOthers:
        return ctx.tr(u"Der Ordner von %1 gehört einem anderen Benutzer oder andere dürfen darin Dateien ersetzen "
                      u"(%2)."_s,
                      {path, AccessCheck::ownerAndMode(QFileInfo(path).absolutePath())});
    }
    // Doubt::None gives an empty text; locateJobFile only asks for a text when there is a doubt.
    return {};
}

// A job named on the command line: an absolute name as it is; a relative one in the current folder when it is there
// and this user's own (TrustedFile), else in the folder of the job chooser. A job in the current folder that is not
// taken is named with the reason. A job found nowhere keeps the name as given, made absolute: it is made there.
QString locateJobFile(AppContext& ctx, const QString& name)
{
    if (name.isEmpty())
        return name;
    // The name resolved against the current folder. An absolute name comes back from
    // absoluteFilePath unchanged, so only the cleaning applies to it.
    const QString given = QDir::cleanPath(QDir::current().absoluteFilePath(name));
    if (QDir::isAbsolutePath(name))
        return given;
    const QString inJobFolder = defaultJobFolder(ctx) + name;
    // With no file in the current folder, the job folder's file is taken if it exists, else the
    // current-folder path, where a new job will be made. For example, "a.qvb" with only the job
    // folder's a.qvb present gives that job-folder path.
    if (!QFileInfo::exists(given))
        return QFileInfo::exists(inJobFolder) ? inJobFolder : given;
    // A file in the current folder that is in doubt is replaced by the job-folder path even when
    // no file exists there.
    const TrustedFile::Doubt doubt = TrustedFile::doubtAbout(given);
    if (doubt == TrustedFile::Doubt::None)
        return given;
    showMessage(ctx, {.text = doubtText(ctx, doubt, given) + u'\n' +
                              ctx.tr(u"Verwendet wird der Auftrag im Auftragsordner: %1"_s, {inJobFolder}),
                      .buttons = vb::Exclamation});
    return inJobFolder;
}
} // namespace

bool StartUp::step(const std::function<void()>& work)
{
    // Only QvError and std::exception are caught; their number and description feed the question
    // below.
    int number = 0;
    QString description;
    try {
        work();
        return true;
    } catch (const QvError& error) {
        number = error.number();
        description = error.description();
    } catch (const std::exception& error) {
        number = QvErr::FailedStep;
        description = QString::fromLocal8Bit(error.what());
    }
    // Start-up errors are shown untranslated: the language may be what failed.
    const QString text = u"Der Fehler "_s + QString::number(number) + u" ist aufgetreten: "_s + description +
                         u" \r\nMöchten Sie fortfahren?"_s;
    // Yes goes on with the start after the failed step; any other answer abandons it.
    return m_ctx.ui.messageBox(text, vb::YesNo | vb::Critical, m_ctx.programTitle) == vb::Yes;
}

void StartUp::uninstall()
{
    LogonRegistration::removeAll(m_ctx.programTitle);
    const QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Falls back to a fixed name when the executable's file name comes back empty.
    m_processes.terminateNamed(exeName.isEmpty() ? u"qvsafe"_s : exeName);
    if (m_ctx.serviceMode) {
        // The service tool is started with "-Uninstall" only when it is executable; processes of
        // that name are then terminated in either case.
        const QString serviceTool = AppFolders::toolsFolder() + u"qvsafesvc"_s;
        if (QFileInfo(serviceTool).isExecutable())
            ProcessControl::startDetached(serviceTool, {u"-Uninstall"_s});
        m_processes.terminateNamed(u"qvsafesvc"_s);
    }
}

StartOutcome StartUp::run(const QString& commandLine)
{
    StartOutcome outcome;
    AppContext& ctx = m_ctx;
    const auto abandon = [&outcome] {
        outcome.role = StartRole::Ended;
        outcome.exitCode = 1;
        return outcome;
    };

    // Cleared first because addItemAndClose reads a non-empty fileName as a successful load.
    ctx.job.fileName.clear();
    if (!step([&] { applyRunAsService(ctx); }))
        return abandon();
    ctx.run = RunState{};
    // Item paths are made absolute against the current folder before the job file is located.
    const CommandLine cmd = withAbsoluteItemPaths(parseCommandLine(commandLine), QDir::currentPath());
    outcome.commandLine = cmd;
    // The answer to the uninstall step is ignored: the role stays Ended with exit code 0.
    if (cmd.uninstall) {
        step([&] { uninstall(); });
        return outcome;
    }
    // "/svcinit" returns the same way, before the language or the job is touched.
    if (cmd.svcinit)
        return outcome;

    ctx.programTitle = u"Quarvel Backup"_s;
    ctx.job.table = std::make_unique<Recordset>();
    ctx.autoBackups = std::make_unique<Recordset>();
    if (!step([&] { loadLanguageSetting(ctx.registry, ctx.translator, QLocale::system()); }))
        return abandon();
    ctx.job.changed = false;

    // The located path replaces the parsed job name, so later users of outcome.commandLine see the
    // resolved file. Only outcome.jobFile falls back to the last job used.
    outcome.jobFile = locateJobFile(ctx, cmd.jobFile);
    outcome.commandLine.jobFile = outcome.jobFile;
    if (outcome.jobFile.isEmpty())
        outcome.jobFile = ctx.settings.text(Setting::LastJobFile);
    ctx.run.jobQueue.clear();

    if (!step([&] { locateAutoBackupFile(ctx); }))
        return abandon();
    if (!step([&] { loadRecordset(ctx); }))
        return abandon();
    // The auto-start registration runs outside step, so an error it throws is not turned into the
    // question.
    registerAutoStart(ctx, QCoreApplication::applicationFilePath());

    // "/silent" sets both flags and "/start" sets only silentMode; neither loads the job here.
    if (cmd.silent) {
        ctx.run.silentMode = true;
        ctx.run.silentSwitch = true;
        outcome.role = StartRole::Background;
        return outcome;
    }
    if (cmd.start) {
        ctx.run.silentMode = true;
        outcome.role = StartRole::OneShot;
        return outcome;
    }
    // outcome.jobFile.isEmpty() is true here only when neither the command line nor the last-job
    // setting names a job.
    if (!step([&] { loadBackupSet(ctx, outcome.jobFile, outcome.jobFile.isEmpty(), true, QString()); }))
        return abandon();
    if (cmd.add) {
        outcome.role = StartRole::AddItem;
        return outcome;
    }
    const qint32 easyMode = ctx.settings.number(Setting::EasyMode);
    // Easy mode needs the setting on, no "/edit", and no job named on the command line.
    // cmd.jobFile is the parsed name, so a job reached through the last-job setting still allows
    // easy mode.
    outcome.easyMode = easyMode != 0 && !cmd.edit && cmd.jobFile.isEmpty();
    outcome.role = StartRole::Interactive;
    return outcome;
}
