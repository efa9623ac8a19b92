#pragma once

#include "RunFixture.h"
#include "TestEnv.h"
#include "engine/BackupRun.h"
#include "platform/FaultInjection.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

// A new job run by the engine in the test process, without printer or mail, and what the run showed.
// Folders are created as needed; the fault-injection handler of a test is switched off again at the end.
class FaultRun {
public:
    TestEnv env;
    QString src = env.path(QStringLiteral("src/"));

    FaultRun() { loadBackupSet(ctx(), QString(), true, true, QString()); }
    ~FaultRun() { FaultInjection::setHandler({}); }

    AppContext& ctx() { return *env.ctx; }

    qint32 addItem(const QString& from, const QString& to, bool versioned = false, bool zipped = false)
    {
        JobItem item;
        item.backupFrom = from;
        item.backupTo = to;
        item.includeSubFolders = true;
        item.checked = true;
        item.keepVersions = versioned;
        item.preservePath = false; // the files go straight into the destination
        item.zipFormat = zipped ? ZipFormat::Zipped : ZipFormat::Plain;
        return JobItems::addItem(*ctx().job.table, item);
    }

    // Writes a file (folders created) with its own modification time, seconds after 1 January 2024.
    static QString writeFile(const QString& path, const QByteArray& content, qint64 secondsIntoYear)
    {
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
        file.close();
        setModified(path, secondsIntoYear);
        return path;
    }
    static void setModified(const QString& path, qint64 secondsIntoYear)
    {
        const qint64 when = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toSecsSinceEpoch() + secondsIntoYear;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    // Runs the job; the exit code "/start" would give.
    int run()
    {
        env.ui.runMessages.clear();
        BackupRun backupRun(ctx(), m_printer, m_mailer);
        backupRun.makeBackupNow(QString());
        return backupRun.exitCode();
    }

    // The messages of the last run other than its end message.
    QStringList problems() const
    {
        QStringList texts;
        for (const RunMessage& message : env.ui.runMessages)
            if ((message.buttons & vb::EndOfRunMessage) == 0)
                texts << message.text;
        return texts;
    }

    // Every file below folder (hidden ones and symbolic links too), relative to it, sorted.
    static QStringList filesBelow(const QString& folder) { return runfixture::filesBelow(folder); }

private:
    runfixture::NoPrinter m_printer;
    runfixture::NoMailer m_mailer;
};
