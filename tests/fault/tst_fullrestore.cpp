// A restore into a real, small file system that runs full: the user is asked, stopping leaves no half-written
// file and reports the failure, and a retry after space was freed restores the file whole.
#include "ForwardingUi.h"
#include "MountedTmpfs.h"
#include "TestEnv.h"
#include "platform/AppFolders.h"
#include "restore/LocalBackupSource.h"
#include "restore/PasswordCandidates.h"
#include "restore/RestoreRun.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Bytes that do not compress (tmpfs stores them as they are anyway; this keeps sizes honest elsewhere).
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QStringList entriesBelow(const QString& folder)
{
    QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

// Answers the full-disk question as a person who deletes a file or folder on the disk before pressing "retry".
class FreeingUi final : public ForwardingUi {
public:
    FreeingUi(ScriptedUi& inner, QString toDelete) : ForwardingUi(inner), m_toDelete(std::move(toDelete)) {}
    int questions = 0;

    DriveFullAnswer askDriveFull(const DriveFullQuestion& question) override
    {
        ++questions;
        lastText = question.text();
        if (QFileInfo(m_toDelete).isDir())
            QDir(m_toDelete).removeRecursively();
        else
            QFile::remove(m_toDelete);
        return DriveFullAnswer::Retry;
    }
    QString lastText;

private:
    QString m_toDelete;
};

struct FreeingRestore {
    int questions = 0;
    QString lastText;
    RestoreReport report;
};

// Restores the whole backup "bk" of env into target; the full-disk question is answered by deleting toDelete and
// retrying.
FreeingRestore restoreFreeing(TestEnv& env, const QString& target, const QString& toDelete)
{
    FreeingUi ui(env.ui, toDelete);
    AppContext ctx(ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    LocalBackupSource source(env.path(u"bk"_s));
    PasswordCandidates passwords;
    RestoreRun run(ctx, source, passwords, {std::nullopt, target, OverwriteRule::Always});
    run.restoreFolder(QString());
    return {ui.questions, ui.lastText, run.report()};
}
} // namespace

class TestFullRestore : public QObject {
    Q_OBJECT

private slots:
    void stopLeavesNoPartialFileAndReportsTheFailure();
    void retryAfterSpaceWasFreedRestoresTheFile();
    void aFolderThatCannotBeCreatedAsksToo();
};

void TestFullRestore::stopLeavesNoPartialFileAndReportsTheFailure()
{
    TestEnv env;
    MountedTmpfs disk(env.path(u"klein"_s), u"size=1m"_s);
    if (!disk.mounted())
        QSKIP("mounting a tmpfs is not permitted here");
    const QByteArray first = noise(600 << 10, 1);
    env.writeFile(u"bk/a.bin"_s, first);
    env.writeFile(u"bk/b.bin"_s, noise(600 << 10, 2));
    LocalBackupSource source(env.path(u"bk"_s));
    PasswordCandidates passwords;
    RestoreRun run(*env.ctx, source, passwords, {std::nullopt, disk.path(), OverwriteRule::Always});
    env.ui.queueAnswer(vb::Cancel); // the full-disk question: stop

    run.restoreFolder(QString());

    QCOMPARE(env.ui.boxes.size(), 1);
    const QString& asked = env.ui.boxes[0].text;
    QVERIFY2(asked.contains(disk.path() + u"/b.bin"_s) &&
                 asked.contains(u"Der Datenträger "_s + disk.path() + u" ist voll."_s),
             qPrintable(asked));
    QVERIFY(run.report().cancelled);
    QVERIFY(!run.report().allRestored());
    QCOMPARE(run.report().failed.size(), 1);
    QVERIFY2(run.report().failed[0].startsWith(env.path(u"bk/b.bin: "_s)), qPrintable(run.report().failed[0]));
    // The file that fitted is whole; of the other nothing is left, not even a part file.
    QCOMPARE(entriesBelow(disk.path()), QStringList{u"a.bin"_s});
    QCOMPARE(TestEnv::readFile(disk.path() + u"/a.bin"_s), first);
}

void TestFullRestore::retryAfterSpaceWasFreedRestoresTheFile()
{
    TestEnv env;
    MountedTmpfs disk(env.path(u"klein"_s), u"size=1m"_s);
    if (!disk.mounted())
        QSKIP("mounting a tmpfs is not permitted here");
    const QString stale = disk.path() + u"/alt.bin"_s;
    QFile filler(stale);
    QVERIFY(filler.open(QIODevice::WriteOnly));
    filler.write(noise(700 << 10, 3));
    filler.close();
    const QByteArray content = noise(600 << 10, 4);
    env.writeFile(u"bk/b.bin"_s, content);
    const FreeingRestore done = restoreFreeing(env, disk.path(), stale);

    QCOMPARE(done.questions, 1);
    QVERIFY2(done.lastText.contains(disk.path() + u"/b.bin"_s), qPrintable(done.lastText));
    QVERIFY2(done.report.allRestored(), qPrintable(done.report.failed.join(u'\n')));
    QCOMPARE(entriesBelow(disk.path()), QStringList{u"b.bin"_s});
    QCOMPARE(TestEnv::readFile(disk.path() + u"/b.bin"_s), content);
}

// No free inode: the folder of the restore cannot be created until the user deletes something.
void TestFullRestore::aFolderThatCannotBeCreatedAsksToo()
{
    TestEnv env;
    MountedTmpfs disk(env.path(u"voll"_s), u"size=1m,nr_inodes=64"_s);
    if (!disk.mounted())
        QSKIP("mounting a tmpfs is not permitted here");
    const QString stale = disk.path() + u"/alt"_s;
    QVERIFY(QDir().mkpath(stale));
    for (int i = 0;; ++i) { // every inode that is left
        QFile filler(stale + u'/' + QString::number(i));
        if (!filler.open(QIODevice::WriteOnly))
            break;
    }
    env.writeFile(u"bk/Briefe/a.txt"_s, "Brief");
    const FreeingRestore done = restoreFreeing(env, disk.path(), stale);

    QCOMPARE(done.questions, 1);
    QVERIFY2(done.lastText.contains(disk.path() + u"/Briefe"_s), qPrintable(done.lastText));
    QVERIFY2(done.report.allRestored(), qPrintable(done.report.failed.join(u'\n')));
    QCOMPARE(TestEnv::readFile(disk.path() + u"/Briefe/a.txt"_s), "Brief"_ba);
}

QTEST_GUILESS_MAIN(TestFullRestore)
#include "tst_fullrestore.moc"
