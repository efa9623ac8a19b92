// "qvsafe --restore" on the real program, over backups made by the real run.
#include "OtherUser.h"
#include "RunFixture.h"
#include "store/EncryptionPassword.h"

#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace runfixture;

namespace {
// Outcome of one program run. The default exitCode of -1 also stands for a run that timed out or
// did not exit normally, so any test that expects 0, 1 or 2 fails then.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real program without a display, in the test's environment (HOME and XDG_* point into it), with
// standard input no terminal.
Result qvsafe(const QStringList& args, const QString& language = u"C.UTF-8"_s)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL picks the language of the program's messages and date forms. The default C.UTF-8
    // gives the English texts the tests search for.
    environment.insert(u"LC_ALL"_s, language);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvsafe"), args);
    // Standard input is closed right after start, so a question the program reads from it meets
    // end of input at once instead of waiting out the timeout.
    process.closeWriteChannel();
    // After 60 seconds the run counts as failed and an empty Result comes back, with exitCode -1.
    if (!process.waitForFinished(60000))
        return {};
    // A crashed process has no meaningful exit code, so it is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Gives path the owner (as both user and group id) and the mode. mkpath also succeeds on folders
// already made by writeFile, so it serves for changing those too. chown to another user needs
// root, so callers first check OtherUser.
void makeFolder(const QString& path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chown(name.constData(), owner, owner), 0);
    // The mode is set after the owner, so the mode given is the one the folder keeps.
    QCOMPARE(::chmod(name.constData(), mode), 0);
}

// Owner, group, mode and modification time of a folder, for comparing.
QString folderLook(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return u"missing"_s;
    // Mode bits are masked to 07777, so setuid, setgid and sticky count too, and padded to four
    // octal digits. Root's folder at 0755 reads "0:0 0755 " followed by its whole-second
    // modification time.
    return u"%1:%2 %3 %4"_s.arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 4, 8, QChar(u'0')).arg(st.st_mtime);
}
} // namespace

class TestRestoreCommand : public QObject {
    Q_OBJECT

private slots:
    void restoresIntoAFolderAndKeepsWhatIsThere();
    void restoresTheVersionOfADateToTheOriginalPlace();
    void anEncryptedCopyWithoutItsPasswordFailsAlone();
    void wrongArgumentsAreRefused_data();
    void wrongArgumentsAreRefused();
    void restoredFoldersTakeTheRightsOfTheirBackup_data();
    void restoredFoldersTakeTheRightsOfTheirBackup();
    void aTargetThroughAnotherUsersLinkIsRefusedBeforeAnythingIsMade();
    void aBackupIsNeverRestoredIntoItself_data();
    void aBackupIsNeverRestoredIntoItself();
};

// Restores two named paths into a fresh folder, then checks that an existing changed file is only
// replaced when --overwrite is given.
void TestRestoreCommand::restoresIntoAFolderAndKeepsWhatIsThere()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    const QString location = f.mirrored(QString());
    const QString target = f.env.path(u"out"_s);

    // "Docs" and "a.txt" are relative to the location; naming the folder brings its whole subtree
    // back.
    Result result = qvsafe({u"--restore"_s, location, u"--to"_s, target, u"Docs"_s, u"a.txt"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(filesBelow(target), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
    for (const QString& file : filesBelow(target))
        QCOMPARE(TestEnv::readFile(target + u'/' + file), TestEnv::readFile(f.src + file));
    QVERIFY2(result.out.contains(u"Restored: "_s + target + u"/Docs/b.txt"_s), qPrintable(result.out));

    // Again, over a changed file: kept without --overwrite (exit 2), replaced with it.
    f.env.writeFile(u"out/a.txt"_s, "mine");
    result = qvsafe({u"--restore"_s, location, u"--to"_s, target, u"a.txt"_s});
    // Exit code 2 marks a run in which at least one file was kept rather than restored.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.out.contains(u"Kept (exists already): "_s + target + u"/a.txt"_s), qPrintable(result.out));
    QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), "mine");
    result = qvsafe({u"--restore"_s, location, u"--overwrite"_s, u"--to"_s, target, u"a.txt"_s});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestEnv::readFile(target + u"/a.txt"_s), "Alpha");
}

void TestRestoreCommand::restoresTheVersionOfADateToTheOriginalPlace()
{
    Fixture f;
    // The two trailing true flags make this item keep versions, so older copies of a.txt stay in
    // the backup.
    f.addItem(f.src, f.dst, true, true);
    const QDateTime first(QDate(2024, 1, 10), QTime(10, 0));
    setModified(f.env.writeFile(u"src/a.txt"_s, "v1"), first);
    QCOMPARE(f.run(), 0);
    setModified(f.env.writeFile(u"src/a.txt"_s, "v2"), first.addMonths(1));
    QCOMPARE(f.run(), 0);
    setModified(f.env.writeFile(u"src/new.txt"_s, "later"), first.addMonths(2));
    QCOMPARE(f.run(), 0);
    // With a.txt gone from the source, only the restore can put v1 back.
    QVERIFY(QFile::remove(f.src + u"a.txt"_s));

    // Everything in the location, back to where it came from, as it was on 2024-01-20. The versions' names hold
    // dates in the form of the language they were made in (German here).
    const Result result =
        qvsafe({u"--restore"_s, f.mirrored(QString()), u"--date"_s, u"2024-01-20 12:00"_s}, u"de_DE.UTF-8"_s);
    // For 2024-01-20 the backup holds a.txt as v1 plus Docs/b.txt and Docs/Deep/c.dat unchanged.
    // So a.txt is restored, the other two are kept, and new.txt is not in that date's view.
    QCOMPARE(result.exitCode, 2); // the unchanged files are there and kept
    QCOMPARE(TestEnv::readFile(f.src + u"a.txt"_s), "v1");
    QCOMPARE(TestEnv::readFile(f.src + u"new.txt"_s), "later"); // created after the date: not touched
    QVERIFY2(result.out.contains(u"1 wiederhergestellt, 2 beibehalten, 0 fehlgeschlagen."_s), qPrintable(result.out));
}

// An encrypted, zipped item restored with the wrong stored password: the packed files fail while
// an unpacked file in the same location still comes back.
void TestRestoreCommand::anEncryptedCopyWithoutItsPasswordFailsAlone()
{
    Fixture f;
    JobItem item;
    item.backupFrom = f.src;
    item.backupTo = f.dst;
    item.includeSubFolders = true;
    item.checked = true;
    item.encrypted = true;
    item.zipFormat = ZipFormat::Zipped;
    JobItems::addItem(f.table(), item);
    EncryptionPassword::store(f.ctx().registry, u"richtig"_s);
    QCOMPARE(f.run(), 0);
    // A plain file put straight into the backup needs no password, so it is restored even when
    // every packed file fails.
    f.env.writeFile(u"dst/ROOT$"_s + f.src + u"plain.txt"_s, "not packed");
    const QString target = f.env.path(u"out"_s);

    // The backup was made with "richtig"; with "falsch" stored, and no input to type another
    // password, every packed file fails.
    EncryptionPassword::store(f.ctx().registry, u"falsch"_s);
    Result result = qvsafe({u"--restore"_s, f.mirrored(QString()), u"--to"_s, target});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(filesBelow(target), QStringList{u"plain.txt"_s}); // no part file, no cut file
    // The summary must report some failures, not "0 failed".
    QVERIFY2(result.out.contains(u"0 failed"_s) == false, qPrintable(result.out));

    EncryptionPassword::store(f.ctx().registry, u"richtig"_s);
    result = qvsafe({u"--restore"_s, f.mirrored(QString()), u"--to"_s, target});
    // Every packed file now unpacks, while plain.txt from the first run exists and is kept, which
    // again gives exit code 2.
    QCOMPARE(result.exitCode, 2); // plain.txt is there now and kept
    QCOMPARE(filesBelow(target), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s, u"plain.txt"_s}));
    QCOMPARE(TestEnv::readFile(target + u"/Docs/Deep/c.dat"_s), "Charlie..");
}

void TestRestoreCommand::wrongArgumentsAreRefused_data()
{
    // BK, OUT and NONE are placeholders the test replaces with paths in its environment. message
    // is looked for in standard error.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addRow("no location") << QStringList{u"--restore"_s} << 2 << u"Please name the backup location"_s;
    QTest::addRow("bad date") << QStringList{u"--restore"_s, u"BK"_s, u"--date"_s, u"yesterday"_s} << 2
                              << u"Invalid date \"yesterday\""_s;
    QTest::addRow("no target") << QStringList{u"--restore"_s, u"BK"_s, u"--to"_s} << 2 << u"missing after --to"_s;
    QTest::addRow("path upward") << QStringList{u"--restore"_s, u"BK"_s, u"--to"_s, u"OUT"_s, u"../x"_s} << 2
                                 << u"must be relative"_s;
    QTest::addRow("absolute path") << QStringList{u"--restore"_s, u"BK"_s, u"/etc"_s} << 2 << u"must be relative"_s;
    QTest::addRow("unknown option") << QStringList{u"--restore"_s, u"BK"_s, u"--bogus"_s} << 2
                                    << u"Unknown option --bogus"_s;
    // A location that does not exist fails with exit code 1, unlike the usage errors, which give
    // 2.
    QTest::addRow("missing location") << QStringList{u"--restore"_s, u"NONE"_s, u"--to"_s, u"OUT"_s} << 1
                                      << u"cannot be read"_s;
    // The empty message is contained in any output, so this row checks only the exit code and that
    // nothing was written.
    QTest::addRow("not in the backup") << QStringList{u"--restore"_s, u"BK"_s, u"--to"_s, u"OUT"_s, u"nix.txt"_s} << 2
                                       << QString();
}

void TestRestoreCommand::wrongArgumentsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TestEnv env;
    env.writeFile(u"BK/x.txt"_s, "x");
    // "x" sits where "../x" below OUT would lead, so the test can check that an upward path wrote
    // nothing there.
    env.writeFile(u"x"_s, "outside");
    // Only whole arguments equal to a placeholder are replaced: "BK" becomes the environment's
    // path of BK through the \1 back-reference.
    args.replaceInStrings(QRegularExpression(u"^(BK|OUT|NONE)$"_s), env.path(u"\\1"_s));
    const Result result = qvsafe(args);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(env.path(u"OUT/x.txt"_s)));
    QCOMPARE(TestEnv::readFile(env.path(u"x"_s)), "outside");
}

// A private folder of another user and a folder below it, restored by root: each comes back with the owner, mode and
// times its folder in the backup holds (the backup run took them from the source), to the original place and into
// a target folder alike; the target folder itself keeps the usual rights.
void TestRestoreCommand::restoredFoldersTakeTheRightsOfTheirBackup_data()
{
    QTest::addColumn<bool>("toFolder");
    QTest::addRow("original place") << false;
    QTest::addRow("target folder") << true;
}

void TestRestoreCommand::restoredFoldersTakeTheRightsOfTheirBackup()
{
    QFETCH(bool, toFolder);
    if (const QString reason = OtherUser::unavailableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    Fixture f;
    f.env.writeFile(u"src/Privat/Tief/x.txt"_s, "geheim");
    // writeFile already made these folders; here they only get the other user's owner and private
    // modes.
    makeFolder(f.src + u"Privat/Tief"_s, 0750, OtherUser::Id);
    makeFolder(f.src + u"Privat"_s, 0700, OtherUser::Id);
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    const QString location = f.mirrored(QString());
    // After the run, the backup's folders get times of their own, a day apart, so matching times
    // can only come from the backup and not from the source.
    setModified(location + u"Privat/Tief"_s, oldTime);
    setModified(location + u"Privat"_s, oldTime.addDays(1));
    const QString backedUp[] = {folderLook(location + u"Privat"_s), folderLook(location + u"Privat/Tief"_s)};
    // Checks that the backup run carried the other user's ownership over into the backup.
    QVERIFY2(backedUp[0].startsWith(QString::number(OtherUser::Id) + u':'), qPrintable(backedUp[0]));

    // Both targets end in '/', so "Privat" is appended directly.
    QString target = f.src;
    QStringList args{u"--restore"_s, location, u"Privat"_s};
    if (toFolder) {
        target = f.env.path(u"out/"_s);
        args << u"--to"_s << target;
    } else {
        // The original folder is removed, so restoring to the original place has to create it
        // again.
        QVERIFY(QDir(f.src + u"Privat"_s).removeRecursively());
    }
    const Result result = qvsafe(args);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(TestEnv::readFile(target + u"Privat/Tief/x.txt"_s), "geheim"_ba);
    QCOMPARE(folderLook(target + u"Privat"_s), backedUp[0]);
    QCOMPARE(folderLook(target + u"Privat/Tief"_s), backedUp[1]);
    if (toFolder) {
        // umask can only be read by setting it, so the old mask is put straight back.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // The target folder itself belongs to root with 0777 minus the umask: umask 022 gives "0:0
        // 0755 ".
        const QString usual = u"0:0 0%1 "_s.arg(0777 & ~mask, 3, 8, QChar(u'0'));
        QVERIFY2(folderLook(target).startsWith(usual), qPrintable(folderLook(target)));
    }
}

// "--to" through a link that another user planted in a shared folder: refused before any folder is made, in the
// link's target or anywhere else.
void TestRestoreCommand::aTargetThroughAnotherUsersLinkIsRefusedBeforeAnythingIsMade()
{
    if (const QString reason = OtherUser::unavailableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    // The other user has to be able to reach the shared folder below the test's environment.
    QCOMPARE(::chmod(QFile::encodeName(f.env.path()).constData(), 0755), 0);
    // A world-writable folder with the sticky bit, owned by root, in which any user may plant
    // entries.
    makeFolder(f.env.path(u"shared"_s), 01777, 0);
    QVERIFY(QDir().mkpath(f.env.path(u"elsewhere"_s)));
    const QByteArray link = QFile::encodeName(f.env.path(u"shared/out"_s));
    const QByteArray target = QFile::encodeName(f.env.path(u"elsewhere"_s));
    // The link is made as the other user. The lambda returns 0 on success and errno otherwise, so
    // a failure shows its cause.
    QCOMPARE(OtherUser::run([&] { return ::symlink(target.constData(), link.constData()) == 0 ? 0 : errno; }), 0);

    // The target leads through the planted link into folders neu/tief that do not exist yet.
    const Result result =
        qvsafe({u"--restore"_s, f.mirrored(QString()), u"--to"_s, f.env.path(u"shared/out/neu/tief"_s), u"Docs"_s});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(u"The target folder cannot be used: "_s), qPrintable(result.err));
    // Nothing was created in the link's target, not even neu.
    QCOMPARE(QDir(f.env.path(u"elsewhere"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // System is listed so that the link would show even if it were dangling; the link must be the
    // only entry.
    QCOMPARE(QDir(f.env.path(u"shared"_s)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{u"out"_s});
}

// A target at or below what is restored would copy the backup into itself, level after level; a backup inside the
// target would be written over while it is read. Both are refused before anything is written, by the real paths.
void TestRestoreCommand::aBackupIsNeverRestoredIntoItself_data()
{
    QTest::addColumn<QString>("target"); // below the location
    QTest::addColumn<QStringList>("paths");
    QTest::addRow("below the restored folder") << u"LOC/Docs/out"_s << QStringList{u"Docs"_s};
    QTest::addRow("the restored folder itself") << u"LOC/Docs"_s << QStringList{u"Docs"_s};
    QTest::addRow("below it, everything restored") << u"LOC/Docs/Deep/out"_s << QStringList();
    // The link points at the location's Docs folder, so this target is caught only by resolving
    // the real path.
    QTest::addRow("through a link into it") << u"link/out"_s << QStringList{u"Docs"_s};
    // dst contains the location, so here the backup lies inside the target.
    QTest::addRow("the backup inside the target") << u"dst"_s << QStringList{u"Docs"_s};
}

void TestRestoreCommand::aBackupIsNeverRestoredIntoItself()
{
    QFETCH(QString, target);
    QFETCH(QStringList, paths);
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    const QString location = f.mirrored(QString());
    // The link is made for every row but is used only by the "through a link" row.
    QCOMPARE(QFile::link(location + u"Docs"_s, f.env.path(u"link"_s)), true);
    // location ends in '/', so "LOC/Docs" becomes the location's Docs folder. Relative rows are
    // then resolved inside the test's environment.
    target.replace(u"LOC/"_s, location);
    if (!target.startsWith(u'/'))
        target = f.env.path(target);
    // A snapshot of the backup, to prove afterwards that nothing in it was written.
    const QStringList before = filesBelow(f.dst);

    const Result result = qvsafe(QStringList{u"--restore"_s, location, u"--to"_s, target} + paths);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(u"the backup would be restored into itself"_s), qPrintable(result.err));
    QCOMPARE(filesBelow(f.dst), before);
    // No "out" was created through the link inside the backup.
    QVERIFY(!QFileInfo::exists(f.env.path(u"link/out"_s)));
}

QTEST_GUILESS_MAIN(TestRestoreCommand)
#include "tst_restorecommand.moc"
