#pragma once

// A source tree, a destination and a job for tests that run backups through BackupRun.

#include "TestEnv.h"
#include "engine/BackupRun.h"
#include "engine/LogMailer.h"
#include "engine/LogPrinter.h"
#include "engine/BackupSet.h"
#include "store/JobItems.h"

#include <QDirIterator>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace runfixture {
class NoPrinter final : public LogPrinter {
public:
    int documents = 0;
    bool beginDocument() override
    {
        ++documents;
        return false;
    }
    void printLine(const QString&) override {}
    void endDocument() override {}
};

class NoMailer final : public LogMailer {
public:
    int mails = 0;
    void sendMail(const QString&, const QString&, const QString&) override { ++mails; }
};

inline const QDateTime oldTime(QDate(2023, 5, 1), QTime(8, 0, 0));

inline void setModified(const QString& path, const QDateTime& when, long nanoseconds = 0)
{
    const timespec times[2] = {{when.toSecsSinceEpoch(), nanoseconds}, {when.toSecsSinceEpoch(), nanoseconds}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

inline timespec modified(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Every file below folder, relative to it, sorted (hidden ones too, symbolic links listed as they are).
inline QStringList filesBelow(QString folder)
{
    if (folder.endsWith(u'/'))
        folder.chop(1);
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

// A source tree "src" and a destination folder "dst" in the test's folder, and a new job.
struct Fixture {
    TestEnv env;
    NoPrinter printer;
    NoMailer mailer;
    QString src = env.path(u"src/"_s);
    QString dst = env.path(u"dst/"_s);

    Fixture()
    {
        env.writeFile(u"src/a.txt"_s, "Alpha");
        env.writeFile(u"src/Docs/b.txt"_s, "Bravo!");
        env.writeFile(u"src/Docs/Deep/c.dat"_s, "Charlie..");
        for (const QString& file : {u"src/a.txt"_s, u"src/Docs/b.txt"_s, u"src/Docs/Deep/c.dat"_s})
            setModified(env.path(file), oldTime, 123456789);
        QDir().mkpath(dst);
        loadBackupSet(ctx(), QString(), true, true, QString());
    }

    AppContext& ctx() { return *env.ctx; }
    Recordset& table() { return *env.ctx->job.table; }

    qint32 addItem(const QString& from, const QString& to, bool subfolders = true, bool versioned = false,
                   bool preservePath = true)
    {
        JobItem item;
        item.backupFrom = from;
        item.backupTo = to;
        item.includeSubFolders = subfolders;
        item.checked = true;
        item.keepVersions = versioned;
        item.preservePath = preservePath;
        return JobItems::addItem(table(), item);
    }
    qint32 addSourceItem() { return addItem(src, dst); }

    // The mirrored copy of a source file under ROOT$.
    QString mirrored(const QString& relative) const { return dst + u"ROOT$"_s + src + relative; }

    // Runs the current job (or jobFile); the exit code /start would give.
    int run(const QString& jobFile = {})
    {
        env.ui.runMessages.clear();
        BackupRun backupRun(ctx(), printer, mailer);
        backupRun.makeBackupNow(jobFile);
        return backupRun.exitCode();
    }

    QString endMessage() const
    {
        const QList<RunMessage>& messages = env.ui.runMessages;
        return messages.isEmpty() || messages.last().buttons != 16448 ? QString() : messages.last().text;
    }
    // The run messages other than the end-of-run message.
    QStringList problems() const
    {
        QStringList texts;
        for (const RunMessage& message : env.ui.runMessages)
            if (message.buttons != 16448)
                texts << message.text;
        return texts;
    }
};

} // namespace runfixture
