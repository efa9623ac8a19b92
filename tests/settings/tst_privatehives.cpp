/*
 * Checks that the settings store keeps its hive files private on disk. One test installs a
 * fault-injection handler that runs whenever a hive is replaced whole. At that moment it scans the
 * hive's folder, recording every file's group and other permission bits and how many temporaries
 * of the hive exist. After two writes the folder must be 0700 and the hive 0600, and no file may
 * ever have shown wider bits. The other tests check that an existing 0644 hive is narrowed by the
 * next write, and that a restart removes only stale, unheld, regular temporaries of the hive.
 */
#include "TestEnv.h"
#include "platform/AppFolders.h"
#include "platform/FaultInjection.h"
#include "store/Registry.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Returns the permission bits of the path itself, not of a symlink's target, since lstat is used.
// On failure it returns mode_t(-1); masked with 0077 that sets every group and other bit, so a
// file that vanishes between listing and lstat counts as wide.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The widest permissions of the files in the hive's folder while the hive is being replaced (the moment its
// temporary file is complete), and how many temporary files were seen then.
struct WidestWhileWritten {
    // An OR of the group and other bits of every file seen, so 0 means no file ever had any of
    // them.
    mode_t widest = 0;
    // Counts files named as the hive plus ".tmp", summed over every replace the handler sees.
    int temporaries = 0;
};
} // namespace

class TestPrivateHives : public QObject {
    Q_OBJECT

private slots:
    void hivesArePrivateFromTheirFirstByte_data();
    void hivesArePrivateFromTheirFirstByte();
    void anOlderWideHiveBecomesPrivate();
    void staleTemporariesAreRemovedAtStart();
};

void TestPrivateHives::hivesArePrivateFromTheirFirstByte_data()
{
    QTest::addColumn<RegRoot>("root");
    QTest::addColumn<QString>("folder"); // relative to the test folder
    QTest::addColumn<QString>("hive");
    QTest::addRow("machine hive of service mode")
        << RegRoot::LocalMachine << u"varlib/quarvel-backup"_s << u"machine.reg"_s;
    QTest::addRow("user hive") << RegRoot::CurrentUser << u"config/quarvel-backup"_s << u"user.reg"_s;
}

void TestPrivateHives::hivesArePrivateFromTheirFirstByte()
{
    QFETCH(RegRoot, root);
    QFETCH(QString, folder);
    QFETCH(QString, hive);
    // The guard below puts the saved mask back even when a failing QCOMPARE returns early.
    const mode_t savedMask = ::umask(0); // nothing narrows what the program asks for
    auto restoreMask = qScopeGuard([&] { ::umask(savedMask); });
    TestEnv env;
    env.ctx->registry.setSettingsRoot(root);
    const QString folderPath = env.path(folder);
    WidestWhileWritten seen;
    // The handler returns 0 at every point; here it is used only to look at the folder at the
    // moment the whole hive is replaced.
    FaultInjection::setHandler([&](FaultInjection::Point point, const QString&) {
        if (point != FaultInjection::Point::ReplaceWhole)
            return 0;
        // Hidden and System are included so dot-files and special entries in the folder are
        // scanned as well.
        for (const QFileInfo& file : QDir(folderPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            seen.temporaries += file.fileName().startsWith(hive + u".tmp"_s);
            seen.widest |= modeOf(file.filePath()) & 0077;
        }
        return 0;
    });
    // Clearing the handler on exit keeps later code from running this lambda, whose captured
    // references point at this function's locals.
    auto removeHandler = qScopeGuard([] { FaultInjection::setHandler({}); });

    // SMTPPW-like secrets go into the hive: two writes, the first making the folder and the file.
    env.ctx->registry.setTextValue(root, RegKeys::Settings, u"SMTPPW"_s, u"geheim"_s);
    env.ctx->registry.setTextValue(root, RegKeys::Settings, u"FTPCRT"_s, u"auch geheim"_s);

    QCOMPARE(modeOf(folderPath), mode_t(0700));
    QCOMPARE(modeOf(folderPath + u'/' + hive), mode_t(0600));
    QCOMPARE(seen.temporaries, 2); // one for each write
    QCOMPARE(seen.widest, mode_t(0));
    // Reading after a restart comes from the file, so this shows the second write reached the
    // disk.
    env.restartContext();
    QCOMPARE(env.ctx->registry.textValue(root, RegKeys::Settings, u"FTPCRT"_s), u"auch geheim"_s);
}

// The hive holds only the header line and is widened to 0644; a single write must then narrow it
// to 0600.
void TestPrivateHives::anOlderWideHiveBecomesPrivate()
{
    TestEnv env;
    const QString hive =
        env.writeFile(u"varlib/quarvel-backup/machine.reg"_s, "Windows Registry Editor Version 5.00\n");
    QVERIFY(::chmod(QFile::encodeName(hive).constData(), 0644) == 0);
    env.ctx->registry.setTextValue(RegRoot::LocalMachine, RegKeys::Settings, u"LOCAL"_s, u"geheim"_s);
    QCOMPARE(modeOf(hive), mode_t(0600));
}

// After the first write creates the lock, four entries are placed: a stale hive temporary, one
// held open, a temporary of another file, and a symlink named like a hive temporary that points
// outside the folder. A restart may remove only the stale one.
void TestPrivateHives::staleTemporariesAreRemovedAtStart()
{
    TestEnv env;
    env.ctx->registry.setTextValue(RegRoot::LocalMachine, RegKeys::Settings, u"LOCAL"_s, u"1"_s); // makes the lock
    const QString folder = env.path(u"varlib/quarvel-backup/"_s);
    const QString stale = env.writeFile(u"varlib/quarvel-backup/machine.reg.tmp3fa9c1"_s, "SMTPPW=alt");
    const QString held = env.writeFile(u"varlib/quarvel-backup/machine.reg.tmp77"_s, "being written");
    const QString foreign = env.writeFile(u"varlib/quarvel-backup/notes.tmp1234"_s, "not ours");
    const QString victim = env.writeFile(u"victim"_s, "keep");
    const QString link = folder + u"machine.reg.tmpab12"_s;
    QVERIFY(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()) == 0);
    // The open descriptor marks this temporary as in use, and the test expects it to survive the
    // restart.
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC); // a live writer
    QVERIFY(holder >= 0);
    auto closeHolder = qScopeGuard([&] { ::close(holder); });

    env.restartContext(); // a new start of the program

    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(held));
    QVERIFY(QFileInfo::exists(foreign));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(TestEnv::readFile(victim), "keep"_ba);
    // The value written before the restart is still readable, so the cleanup left the hive itself
    // alone.
    QCOMPARE(env.ctx->registry.textValue(RegRoot::LocalMachine, RegKeys::Settings, u"LOCAL"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestPrivateHives)
#include "tst_privatehives.moc"
