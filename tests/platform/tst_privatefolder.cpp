// The user's private folder for locks, the trace file and temporary copies: never a folder or link that
// another user prepared, and no leftovers of killed runs.

#include "platform/PrivateFolder.h"
#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// TMPDIR and XDG_RUNTIME_DIR for one case.
struct Environment {
    // Owns the case's temporary tree; the variables are saved before the constructor changes them
    // and are restored by the destructor.
    QTemporaryDir dir;
    QByteArray savedTemp = qgetenv("TMPDIR");
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QString temp = dir.path() + u"/tmp"_s;

    Environment()
    {
        // A world-writable sticky folder like /tmp, so the private folder has to defend itself
        // against what others may put there.
        QDir().mkpath(temp);
        ::chmod(QFile::encodeName(temp).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(temp));
        // With no runtime folder, PrivateFolder has to use the shared name under TMPDIR.
        qunsetenv("XDG_RUNTIME_DIR");
    }
    ~Environment()
    {
        qputenv("TMPDIR", savedTemp);
        // An empty saved value is taken as unset, so a runtime variable that was set but empty
        // comes back unset.
        if (savedRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    // The per-user name under TMPDIR, ending in the effective uid, that others could prepare
    // beforehand.
    QString sharedName() const { return temp + u"/qvsafe-"_s + QString::number(::geteuid()); }
};

// Uses lstat so a link never counts as private. Its target is not inspected; the path itself must
// be a folder owned by the effective user with mode exactly 0700.
bool isPrivate(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}
} // namespace

class TestPrivateFolder : public QObject {
    Q_OBJECT

private slots:
    void folderIsPrivate_data();
    void folderIsPrivate();
    void runtimeFolderIsUsedWhenItIsTheUsersOwn();
    void filesAreNeverOpenedThroughALink();
    void temporaryFilesOfEndedProcessesAreRemoved();
};

void TestPrivateFolder::folderIsPrivate_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addRow("nothing there") << QString();
    QTest::addRow("a folder open to everybody") << u"open"_s;
    QTest::addRow("a link to another folder") << u"link"_s;
    QTest::addRow("a folder of another user") << u"foreign"_s;
}

void TestPrivateFolder::folderIsPrivate()
{
    QFETCH(QString, planted);
    Environment env;
    const QString shared = env.sharedName();
    const QString elsewhere = env.dir.path() + u"/elsewhere"_s;
    QDir().mkpath(elsewhere);
    if (planted == u"open"_s) {
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    } else if (planted == u"link"_s) {
        QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
        // The link's target is itself private and ours, so only the refusal to follow the link
        // keeps it from being used.
        QVERIFY(QFile::link(elsewhere, shared));
    } else if (planted == u"foreign"_s) {
        // Handing the folder to another uid takes root, so the case is skipped for other users.
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
    }

    const QString folder = PrivateFolder::path();
    QVERIFY2(isPrivate(folder), qPrintable(folder));
    QVERIFY(folder.startsWith(env.temp + u'/'));
    // Only with nothing planted is the shared name itself used; every planted case must end up in
    // some other folder.
    QCOMPARE(folder == shared, planted.isEmpty());
    // Nothing may be written through the planted link into its target.
    QVERIFY(QDir(elsewhere).isEmpty());
    const QString temp = TempFiles::create();
    QVERIFY(temp.startsWith(folder + u'/'));
    // Temporary copies live in the private folder and are not readable by group or others.
    QCOMPARE(QFileInfo(temp).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(PrivateFolder::path(), folder); // the same folder for the whole process
}

void TestPrivateFolder::runtimeFolderIsUsedWhenItIsTheUsersOwn()
{
    Environment env;
    const QString runtime = env.dir.path() + u"/runtime"_s;
    QVERIFY(QDir().mkpath(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    // A runtime folder owned by the user with mode 0700 is used, and qvsafe is made inside it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCOMPARE(PrivateFolder::path(), runtime + u"/qvsafe"_s);
    QVERIFY(isPrivate(runtime + u"/qvsafe"_s));

    // A runtime folder that others may enter is not used.
    const QString open = env.dir.path() + u"/open-runtime"_s;
    QVERIFY(QDir().mkpath(open));
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    QCOMPARE(PrivateFolder::path(), env.sharedName());
}

void TestPrivateFolder::filesAreNeverOpenedThroughALink()
{
    Environment env;
    const QString victim = env.dir.path() + u"/victim"_s;
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // Plants a link at the very name the log would get, pointing to a file whose content must
    // survive.
    QVERIFY(QFile::link(victim, PrivateFolder::file(u"qvsafe.log"_s)));

    QCOMPARE(PrivateFolder::open(u"qvsafe.log"_s, O_WRONLY | O_CREAT | O_TRUNC), -1);
    // ELOOP is what open reports for a final symbolic link under O_NOFOLLOW, and the truncation
    // must not have reached the victim.
    QCOMPARE(errno, ELOOP);
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), "keep"_ba);

    const int fd = PrivateFolder::open(u"new.lock"_s, O_WRONLY | O_CREAT);
    QVERIFY(fd >= 0);
    struct stat st {};
    QCOMPARE(::fstat(fd, &st), 0);
    // New files in the private folder are created with no access for group or others.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    ::close(fd);
}

void TestPrivateFolder::temporaryFilesOfEndedProcessesAreRemoved()
{
    Environment env;
    const QString shared = env.sharedName();
    QVERIFY(QDir().mkpath(shared + u"/run-ended"_s));
    QVERIFY(QDir().mkpath(shared + u"/run-living"_s));
    // Both leftover runs hold a plain-text copy and a .lock file; the shared folder is made
    // private so it is accepted and swept.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0700), 0);
    for (const QString& folder : {u"run-ended"_s, u"run-living"_s}) {
        QFile copy(shared + u'/' + folder + u"/qvbABCDEF"_s);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("plain text of an encrypted file");
        QFile lock(shared + u'/' + folder + u"/.lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
    }
    // Another process that still runs holds its folder's lock.
    const int held = ::open(QFile::encodeName(shared + u"/run-living/.lock"_s).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    const int otherView = ::open(QFile::encodeName(shared + u"/run-living/.lock"_s).constData(), O_RDONLY);
    // flock locks belong to open file descriptions, so a second open in this process is refused,
    // just as another process would be.
    QCOMPARE(::flock(otherView, LOCK_EX | LOCK_NB), -1); // an open file description of its own: as another process
    ::close(otherView);

    // Asking for the path sweeps the folder: the run whose lock can be taken is removed, the run
    // whose lock is held keeps its copy.
    QCOMPARE(PrivateFolder::path(), shared);
    QVERIFY(!QFileInfo::exists(shared + u"/run-ended"_s));
    QVERIFY(QFileInfo::exists(shared + u"/run-living/qvbABCDEF"_s));
    ::close(held);
}

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
