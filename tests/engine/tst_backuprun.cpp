/*
 * Tests the backup run engine end to end on real folders in a temporary test environment. Each
 * slot builds a Fixture or TestEnv with source files, adds job items, runs a backup, then checks
 * the copied tree, the counters on the run state, the problem list and the end-of-run message. Two
 * forwarding UI ports wrap the scripted UI: one sets a cancel request and one makes new run
 * requests, both at points where a run hands out UI events. Helpers build the expected end text
 * and run external commands such as mount. Slots that need a tmpfs skip themselves where mounting
 * is refused.
 */
#include "ForwardingUi.h"
#include "RunFixture.h"
#include "TestEnv.h"
#include "engine/BackupRun.h"
#include "engine/BackupSet.h"
#include "engine/FileCount.h"
#include "engine/HistorizedVersions.h"
#include "engine/LogMailer.h"
#include "engine/LogPrinter.h"
#include "engine/SizeText.h"
#include "platform/AppFolders.h"
#include "platform/MediaPlaces.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace runfixture;

namespace {
// Selects which of the three headlines endText uses; the two count lines are the same for each.
enum class Ending { Done, WithErrors, NotCompleted };

// The end-of-run message; an empty title is that of a job never saved.
QString endText(const QString& title, Ending ending, int saved, int checked)
{
    // The nested conditional maps Done and WithErrors to their headlines and any other value to
    // the not-completed one; each has a %1 placeholder for the title.
    const QString headline = ending == Ending::Done         ? u"Das Backup %1 wurde durchgeführt."_s
                             : ending == Ending::WithErrors ? u"Das Backup %1 wurde mit Fehlern beendet."_s
                                                            : u"Das Backup %1 konnte nicht abgeschlossen werden."_s;
    // Lines are joined with CR LF, so comparisons with the UI's message must match that ending
    // exactly; endText("Tagesjob", Done, 2, 4) gives the done headline, then 2 saved and 4 checked
    // files.
    return headline.arg(title.isEmpty() ? u"(ohne Namen)"_s : title) +
           u"\r\nAnzahl gesicherte Dateien: %1\r\nAnzahl geprüfte Dateien: %2"_s.arg(saved).arg(checked);
}

// A UI port that forwards to the scripted one and presses "cancel" while the n-th file is shown, as the
// cancel button does between two events of a run.
class CancellingUi final : public ForwardingUi {
public:
    // cancelAtFile counts from one: with 2, the flag is set while the second .txt file name is
    // shown.
    CancellingUi(ScriptedUi& inner, int cancelAtFile) : ForwardingUi(inner), m_cancelAt(cancelAtFile) {}
    // Must point at the run state of the context under test before the run starts; while it is
    // null, files still count but no cancel is set.
    RunState* run = nullptr;
    // Counts only texts ending in .txt, so folder names or other texts do not move the cancel
    // point.
    int files = 0;

    // Forwards first, so the scripted UI also records the text of the file at which cancel is
    // pressed.
    void setFileText(const QString& text) override
    {
        ForwardingUi::setFileText(text);
        // The order of the && operands matters: files only goes up for .txt texts, and the test
        // uses the new value, so with m_cancelAt 2 the second .txt text sets the flag.
        if (text.endsWith(u".txt"_s) && ++files == m_cancelAt && run)
            run->cancelRequested = true;
    }

private:
    int m_cancelAt;
};

// A UI port that forwards to the scripted one and calls duringRun once, at the first message of a run (where a
// run yields to the event loop, and requests of other parts of the program come in).
class RequestingUi final : public ForwardingUi {
public:
    using ForwardingUi::ForwardingUi;
    // Starts as a no-op, so a test that never sets it gets plain forwarding.
    std::function<void()> duringRun = [] {};
    void addRunMessage(const RunMessage& message) override
    {
        // Swaps in a no-op before calling the stored function, so it fires exactly once even when
        // the calls it makes bring more messages back into this method.
        std::exchange(duringRun, [] {})();
        // The callback runs before this message reaches the scripted UI.
        ForwardingUi::addRunMessage(message);
    }
};

// Runs a program with stdout and stderr merged. Success needs all three: finished within ten
// seconds, a normal exit and exit code 0. When output is given it gets the trimmed combined text
// even on failure, and the tmpfs tests show that text as their skip reason.
bool runCommand(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ok =
        process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ok;
}
} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestBackupRun : public QObject {
    Q_OBJECT

private slots:
    void requestsDuringASilentRunAreQueuedOnce();
    void mirrorsTheTreeThenCopiesOnlyChanges();
    void changedFileOfVersionedItemIsHistorized();
    void onlyChangedFilesOffCopiesEverything();
    void exclusionsAreCountedAndNotCopied();
    void badItemsAreReportedAndTheNextItemRuns();
    void folderBeyondThePathLimitIsReported();
    void unavailableMediumIsNotWritten_data();
    void unavailableMediumIsNotWritten();
    void storeDirectlyAndPatternSource();
    void emptySubfolderIsCreated();
    void symbolicLinksAreCopiedAsLinksNeverFollowed();
    void destinationThroughSymbolicLink();
    void nameNotUtf8FailsAndIsNotWrittenMangled();
    void spaceCalculationWritesNothing();
    void deleteDestinationFirst_data();
    void deleteDestinationFirst();
    void scriptsRunBeforeAndAfterTheItems();
    void loggedRunWritesTheLog();
    void destinationInsideSourceIsNotBackedUpIntoItself();
    void cancelStopsTheRun();
    void itemPathsAndTheProgressOfSilentRuns();
    void diskFullFailsTheFileWithoutPartialCopy();
    void folderThatCannotBeCreatedIsReported();
    void sizeText_data();
    void sizeText();
    void countOfSubFilesAndItsCache();
};

// The item from addSourceItem mirrors the source's full path below ROOT$ in the destination, as
// the expected paths show.
void TestBackupRun::mirrorsTheTreeThenCopiesOnlyChanges()
{
    Fixture f;
    f.addSourceItem();
    const QString jobFile = f.env.path(u"Tagesjob.qvb"_s);
    // Saving gives the job a file, and its base name Tagesjob becomes the title in the end
    // message.
    QVERIFY(saveBackupSet(f.ctx(), jobFile));

    QCOMPARE(f.run(jobFile), 0);
    QCOMPARE(filesBelow(f.dst + u"ROOT$"_s + f.src), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
    QCOMPARE(TestEnv::readFile(f.mirrored(u"Docs/b.txt"_s)), "Bravo!"_ba);
    // The copy must carry oldTime with a nanosecond part of 123456789, so the time is kept to the
    // nanosecond.
    const timespec copied = modified(f.mirrored(u"Docs/Deep/c.dat"_s));
    QCOMPARE(copied.tv_sec, oldTime.toSecsSinceEpoch());
    QCOMPARE(copied.tv_nsec, 123456789L);
    QCOMPARE(f.ctx().run.backedUpFiles, 3);
    QCOMPARE(f.problems(), QStringList());
    QCOMPARE(f.endMessage(), endText(u"Tagesjob"_s, Ending::Done, 3, 3));
    QVERIFY(!f.ctx().run.backupRunning);

    // Nothing changed: nothing is copied, every file is checked
    QCOMPARE(f.run(jobFile), 0);
    // 0 saved of 3 checked: unchanged files are examined but not copied.
    QCOMPARE(f.endMessage(), endText(u"Tagesjob"_s, Ending::Done, 0, 3));

    // A new file and a changed one
    f.env.writeFile(u"src/Docs/new.txt"_s, "neu");
    f.env.writeFile(u"src/a.txt"_s, "Alpha 2");
    QCOMPARE(f.run(jobFile), 0);
    // 2 saved (new.txt and the changed a.txt) and 4 checked (the three earlier files plus
    // new.txt).
    QCOMPARE(f.endMessage(), endText(u"Tagesjob"_s, Ending::Done, 2, 4));
    QCOMPARE(TestEnv::readFile(f.mirrored(u"a.txt"_s)), "Alpha 2"_ba);
    QCOMPARE(TestEnv::readFile(f.mirrored(u"Docs/new.txt"_s)), "neu"_ba);
}

void TestBackupRun::changedFileOfVersionedItemIsHistorized()
{
    Fixture f;
    f.addItem(f.src, f.dst, true, true);
    QCOMPARE(f.run(), 0);
    f.env.writeFile(u"src/Docs/b.txt"_s, "Bravo, zweite Fassung");
    // The new time differs from the mirrored copy's, so b.txt counts as changed on the second run.
    setModified(f.src + u"Docs/b.txt"_s, oldTime.addDays(2));
    QCOMPARE(f.run(), 0);
    // Only b.txt is copied; the other two stay as they were.
    QCOMPARE(f.ctx().run.backedUpFiles, 1);

    const QStringList docs = filesBelow(f.mirrored(u"Docs"_s));
    QCOMPARE(docs.size(), 3); // Deep/c.dat, b.txt and one historized b
    QCOMPARE(TestEnv::readFile(f.mirrored(u"Docs/b.txt"_s)), "Bravo, zweite Fassung"_ba);
    QString historized;
    // The historized copy is the one entry other than b.txt whose name starts with b_;
    // isHistorizedCopyName checks the rest of its form.
    for (const QString& name : docs)
        if (name != u"b.txt"_s && name.startsWith(u"b_"_s))
            historized = name;
    QVERIFY2(isHistorizedCopyName(f.mirrored(u"Docs/"_s) + historized), qPrintable(docs.join(u' ')));
    // The historized copy keeps the previous content, and b.txt itself has the new content.
    QCOMPARE(TestEnv::readFile(f.mirrored(u"Docs/"_s) + historized), "Bravo!"_ba);
}

void TestBackupRun::onlyChangedFilesOffCopiesEverything()
{
    Fixture f;
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    // With onlyChangedFiles off, all three files are copied again although none changed.
    f.ctx().job.onlyChangedFiles = false;
    QCOMPARE(f.run(), 0);
    QCOMPARE(f.ctx().run.backedUpFiles, 3);
    // also in quick mode, where the archive bits are clear now
    setTaskProperty(f.table(), u"NAP"_s, u"1"_s);
    QCOMPARE(f.run(), 0);
    QCOMPARE(f.ctx().run.backedUpFiles, 3);
    f.ctx().job.onlyChangedFiles = true;
    QCOMPARE(f.run(), 0);
    // Back on, the same quick-mode run copies nothing, so quick mode alone does not force a copy.
    QCOMPARE(f.ctx().run.backedUpFiles, 0);
}

void TestBackupRun::exclusionsAreCountedAndNotCopied()
{
    Fixture f;
    f.env.writeFile(u"src/Entwurf.tmp"_s, "x");
    f.env.writeFile(u"src/Cache/x.txt"_s, "x");
    f.env.writeFile(u"src/Cache/y.txt"_s, "y");
    const qint32 id = f.addSourceItem();
    // Job-wide exclusions go on a fixed row id, and an item's exclusions on the row id derived
    // from that item's id.
    JobItems::setExclusionRows(f.table(), JobItems::JobExclusionRowId, {u"*.tmp"_s});
    JobItems::setExclusionRows(f.table(), JobItems::itemExclusionRowId(id), {u"*Cache"_s, u"*Docs/b.txt"_s});

    QCOMPARE(f.run(), 0);
    QCOMPARE(filesBelow(f.dst + u"ROOT$"_s + f.src), (QStringList{u"Docs/Deep/c.dat"_s, u"a.txt"_s}));
    QVERIFY(!QFileInfo::exists(f.mirrored(u"Cache"_s))); // an excluded folder is not created
    QCOMPARE(f.ctx().run.filesExcluded, 2);              // Entwurf.tmp and b.txt; Cache is skipped whole
    // 2 saved and 2 checked: excluded files are not counted as checked. The title is empty because
    // the job was never saved.
    QCOMPARE(f.endMessage(), endText(QString(), Ending::Done, 2, 2));
}

void TestBackupRun::badItemsAreReportedAndTheNextItemRuns()
{
    Fixture f;
    // Four items: a missing source, one whose source equals its destination, a file copied onto
    // its own folder, and a good item that must still run after the other three fail.
    f.addItem(f.env.path(u"fehlt/"_s), f.dst);
    f.addItem(f.src, f.src);
    f.addItem(f.src + u"Docs/b.txt"_s, f.src + u"Docs/"_s, false, false, false); // a file onto itself
    f.addItem(f.src + u"Docs/Deep"_s, f.dst);

    // Exit code 1, as in the other tests here where items could not run; runs whose only failures
    // are single files end with 2.
    QCOMPARE(f.run(), 1);
    const QStringList problems = f.problems();
    QCOMPARE(problems.size(), 3);
    QCOMPARE(problems[0], u"Die Quelle #1 kann nicht gefunden werden: "_s + f.env.path(u"fehlt/"_s));
    QCOMPARE(problems[1], u"Der Quellpfad für das Backup #2 ist derselbe wie dessen Zielpfad. Dies wird nicht "
                          u"unterstützt: "_s +
                              f.src);
    QVERIFY2(problems[2].endsWith(u"Zwei gleiche Pfade werden nicht unterstützt! Sie müssen das Backup an einem "
                                  u"anderen Ort speichern!"_s),
             qPrintable(problems[2]));
    // The file-onto-itself item leaves its source untouched.
    QCOMPARE(TestEnv::readFile(f.src + u"Docs/b.txt"_s), "Bravo!"_ba);
    QCOMPARE(filesBelow(f.dst), QStringList{u"ROOT$"_s + f.src + u"Docs/Deep/c.dat"_s});
    QCOMPARE(f.ctx().run.backupErrors, 2); // the exclamation and the critical message
    // Only c.dat of the last item was saved and checked.
    QCOMPARE(f.endMessage(), endText(QString(), Ending::WithErrors, 1, 1));
}

void TestBackupRun::unavailableMediumIsNotWritten_data()
{
    // Covers a missing mount folder and an existing but empty one; neither may be taken for the
    // medium.
    QTest::addColumn<bool>("emptyFolderExists");
    QTest::addRow("no folder") << false;
    QTest::addRow("empty folder of an unplugged stick") << true;
}

void TestBackupRun::unavailableMediumIsNotWritten()
{
    QFETCH(bool, emptyFolderExists);
    Fixture f;
    // Media are mounted below "media/USER/" of the test folder here.
    const QString media = f.env.path(u"media"_s);
    // Registers the test's media folder, so destinations below it are handled as removable media.
    f.ctx().media = MediaPlaces({{media, 2}}, {});
    const QString stick = media + u"/anna/STICK"_s;
    if (emptyFolderExists)
        QVERIFY(QDir().mkpath(stick));
    f.addItem(f.src, stick + u"/Sicherung/"_s);
    f.addItem(f.src + u"Docs/Deep"_s, f.dst);

    QCOMPARE(f.run(), 1);
    QCOMPARE(f.problems(), QStringList{u"Datenträger "_s + stick + u" ist nicht verfügbar."_s});
    // The run neither creates nor removes the stick folder.
    QCOMPARE(QFileInfo::exists(stick), emptyFolderExists);
    QCOMPARE(filesBelow(media), QStringList());
    // The item's destination folder is not created on the missing medium.
    QVERIFY(!QFileInfo::exists(stick + u"/Sicherung"_s));
    QCOMPARE(f.ctx().run.backedUpFiles, 1); // the next item ran
}

void TestBackupRun::storeDirectlyAndPatternSource()
{
    Fixture f;
    // Three kinds of source: a folder stored directly, a wildcard pattern, and a single file.
    f.addItem(f.src, f.dst + u"direkt"_s, true, false, false);
    f.addItem(f.src + u"*.txt"_s, f.dst + u"muster/"_s, true, false, false);
    f.addItem(f.src + u"Docs/b.txt"_s, f.dst + u"datei/"_s, false, false, false);
    QCOMPARE(f.run(), 0);
    QCOMPARE(filesBelow(f.dst + u"direkt"_s), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
    QCOMPARE(filesBelow(f.dst + u"muster"_s), (QStringList{u"Docs/b.txt"_s, u"a.txt"_s}));
    QVERIFY(!QFileInfo::exists(f.dst + u"muster/Docs/Deep"_s)); // a folder without a matching file stays away
    QCOMPARE(filesBelow(f.dst + u"datei"_s), QStringList{u"b.txt"_s});
    // 6 = 3 from the folder, 2 .txt files matched by the pattern (Docs/b.txt shows that subfolders
    // are searched too), and 1 single file.
    QCOMPARE(f.ctx().run.backedUpFiles, 6);
}

void TestBackupRun::emptySubfolderIsCreated()
{
    Fixture f;
    // Two nested empty folders, with no file in them to copy.
    QVERIFY(QDir().mkpath(f.src + u"Leer/Leerer"_s));
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    QVERIFY(QFileInfo(f.mirrored(u"Leer/Leerer"_s)).isDir());
}

void TestBackupRun::symbolicLinksAreCopiedAsLinksNeverFollowed()
{
    Fixture f;
    f.env.writeFile(u"outside/secret.txt"_s, "geheim");
    // One link to a folder and one to a file, both pointing outside the source.
    QVERIFY(QFile::link(f.env.path(u"outside"_s), f.src + u"Verweis"_s));
    QVERIFY(QFile::link(f.env.path(u"outside/secret.txt"_s), f.src + u"verweis.txt"_s));
    f.addSourceItem();
    QCOMPARE(f.run(), 0);
    // The file link is listed, and nothing from outside/ appears, so the folder link was not
    // walked into.
    QCOMPARE(filesBelow(f.dst + u"ROOT$"_s + f.src),
             (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s, u"verweis.txt"_s}));
    // Both copies are links with the same absolute targets as in the source.
    QCOMPARE(QFileInfo(f.mirrored(u"Verweis"_s)).symLinkTarget(), f.env.path(u"outside"_s));
    QCOMPARE(QFileInfo(f.mirrored(u"verweis.txt"_s)).symLinkTarget(), f.env.path(u"outside/secret.txt"_s));
    // 5 saved and checked: the three files plus the two links.
    QCOMPARE(f.endMessage(), endText(QString(), Ending::Done, 5, 5));
}

void TestBackupRun::destinationThroughSymbolicLink()
{
    // A destination folder reached through a symbolic link (a backup disk linked into the home folder).
    Fixture f;
    // zum-ziel is a link to dst, and the files must arrive in dst itself through it.
    QVERIFY(QFile::link(f.dst, f.env.path(u"zum-ziel"_s)));
    f.addItem(f.src, f.env.path(u"zum-ziel/"_s), true, false, false);
    QCOMPARE(f.run(), 0);
    QCOMPARE(f.problems(), QStringList());
    // There is no ROOT$ level because the item stores directly.
    QCOMPARE(filesBelow(f.dst), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
}

void TestBackupRun::nameNotUtf8FailsAndIsNotWrittenMangled()
{
    Fixture f;
    // Raw bytes are used because these names cannot pass through QString.
    const QByteArray base = QFile::encodeName(f.src);
    const auto cleanup = qScopeGuard([&] { // QTemporaryDir cannot remove these names
        ::unlink(QByteArray(base + "Ordner \xe4/drin.txt").constData());
        ::rmdir(QByteArray(base + "Ordner \xe4").constData());
        ::unlink(QByteArray(base + "Gr\xfc\xdf.txt").constData());
    });
    // Creates one file and one folder whose names are not valid UTF-8, using POSIX calls on byte
    // strings.
    for (const QByteArray& name : {QByteArray(base + "Gr\xfc\xdf.txt"), QByteArray(base + "Ordner \xe4")}) {
        const bool folder = name.contains("Ordner");
        // The descriptor from creat is closed at once; close(-1) fails, so the check also catches
        // a failed creat.
        QVERIFY(folder ? ::mkdir(name.constData(), 0755) == 0 : ::close(::creat(name.constData(), 0644)) == 0);
    }
    // A plainly named file inside the badly named folder.
    QVERIFY(::close(::creat(QByteArray(base + "Ordner \xe4/drin.txt").constData(), 0644)) == 0);
    f.addSourceItem();

    // Two failed entries and no backup errors give exit code 2.
    QCOMPARE(f.run(), 2);
    QCOMPARE(f.ctx().run.failedFiles, 2);
    QCOMPARE(f.ctx().run.backupErrors, 0);
    const QStringList problems = f.problems();
    QCOMPARE(problems.size(), 2);
    for (const QString& problem : problems)
        QVERIFY2(problem.startsWith(u"Konnte nicht kopiert werden:\r\n"_s), qPrintable(problem));
    // Only the three good files arrived; nothing was written under a replacement name
    QCOMPARE(filesBelow(f.dst + u"ROOT$"_s + f.src), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
    // Listing the mirrored root directly, not through filesBelow, shows that no entry was created
    // under a substitute name.
    QCOMPARE(
        QDir(f.mirrored(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
        (QStringList{u"a.txt"_s, u"Docs"_s}));
}

void TestBackupRun::folderBeyondThePathLimitIsReported()
{
    Fixture f;
    // A chain of folders whose full path passes 4096 bytes, made relative to open folders.
    const QByteArray part(200, 'd');
    // Each level is created and opened relative to the previous descriptor, so no call ever passes
    // the full path.
    int fd = ::open(QFile::encodeName(f.src).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    for (int level = 0; level < 22; ++level) {
        QVERIFY(::mkdirat(fd, part.constData(), 0755) == 0);
        const int next = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        QVERIFY(next >= 0);
        fd = next;
    }
    ::close(fd);
    const auto cleanup = qScopeGuard([&] { // the tree is too deep for QTemporaryDir to remove
        // Removes the whole chain from its top folder in one external call.
        QProcess::execute(u"rm"_s, {u"-rf"_s, f.src + QString::fromLatin1(part)});
    });
    f.addSourceItem();

    // The exit code is not checked here; only the report on the deep folder and the copy of the
    // rest matter.
    f.run();
    QVERIFY(f.ctx().run.failedFiles >= 1);
    const QStringList problems = f.problems();
    QVERIFY2(std::any_of(problems.begin(), problems.end(),
                         [](const QString& p) { return p.contains(u"Der Ordner kann nicht gelesen werden"_s); }),
             qPrintable(problems.join(u'\n')));
    QCOMPARE(filesBelow(f.dst + u"ROOT$"_s + f.src).filter(u"a.txt"_s).size(), 1); // the rest was backed up
}

void TestBackupRun::spaceCalculationWritesNothing()
{
    Fixture f;
    // 3 MiB + 512 KiB = 3.5 MiB of bytes.
    f.env.writeFile(u"src/gross.bin"_s, QByteArray(3 * 1024 * 1024 + 512 * 1024, 'x'));
    f.addSourceItem();
    // The same source again, toward a destination that does not exist; the calculation must not
    // create it.
    f.addItem(f.src, f.env.path(u"gibt-es-nicht/"_s));
    BackupRun run(f.ctx(), f.printer, f.mailer);
    run.calculateSpace();
    // 6 and 9 match the contents Bravo! and Charlie.. read elsewhere in this file. Each item
    // counts the whole source, so the total is 2 × (20 + 3670016) = 7340072 bytes, shown as 7 MB.
    const double expected = 5 + 6 + 9 + 3.5 * 1024 * 1024;
    QCOMPARE(f.ctx().run.totalBytes, 2 * expected);
    // Calculating space leaves the run mode at Backup.
    QCOMPARE(f.ctx().run.runMode, RunMode::Backup);
    QCOMPARE(filesBelow(f.dst), QStringList());
    QVERIFY(!QFileInfo::exists(f.env.path(u"gibt-es-nicht"_s)));
    // Exactly one message, the space estimate, shown as information.
    QCOMPARE(f.env.ui.runMessages.size(), 1);
    QCOMPARE(f.env.ui.runMessages[0].text, u"Die Sicherung benötigt 7 MB an Speicherplatz."_s);
    QCOMPARE(f.env.ui.runMessages[0].iconWord, u"information"_s);
}

void TestBackupRun::deleteDestinationFirst_data()
{
    QTest::addColumn<bool>("preservePath");
    QTest::addRow("mirrored folder") << true;
    QTest::addRow("stored directly: first-level folders only") << false;
}

void TestBackupRun::deleteDestinationFirst()
{
    QFETCH(bool, preservePath);
    Fixture f;
    // item is the folder being cleared: the mirrored source path, or the destination itself when
    // the item stores directly.
    const QString item = preservePath ? f.mirrored(QString()) : f.dst;
    // writeFile takes paths relative to the test folder, so the absolute prefix and its slash are
    // cut off.
    f.env.writeFile(item.mid(f.env.path().size() + 1) + u"alt.txt"_s, "alt");
    f.env.writeFile(item.mid(f.env.path().size() + 1) + u"Docs/alt.txt"_s, "alt");
    f.env.writeFile(u"dst/anderes/bleibt.txt"_s, "bleibt"); // another item's folder in the same destination
    f.addItem(f.src, f.dst, true, false, preservePath);
    // With DELDEST set to 1, the checks below show which old files are gone and which stay.
    setTaskProperty(f.table(), u"DELDEST"_s, u"1"_s);

    QCOMPARE(f.run(), 0);
    QVERIFY(!QFileInfo::exists(item + u"Docs/alt.txt"_s));
    QCOMPARE(QFileInfo::exists(item + u"alt.txt"_s), !preservePath); // the root of a direct item survives
    // In both rows, another item's folder in the same destination stays.
    QVERIFY(QFileInfo::exists(f.dst + u"anderes/bleibt.txt"_s));
    // The new copy is written after the delete.
    QCOMPARE(TestEnv::readFile(item + u"Docs/Deep/c.dat"_s), "Charlie.."_ba);
    QCOMPARE(f.ctx().run.backedUpFiles, 3);
}

void TestBackupRun::scriptsRunBeforeAndAfterTheItems()
{
    Fixture f;
    f.addSourceItem();
    setTaskProperty(f.table(), u"IKR"_s, u"1"_s); // stands on the properties row
    // The BackupFrom and BackupTo fields hold shell commands here. The first writes marker.txt
    // into the source, so that file is mirrored only if the command runs before the items.
    f.table().setField(JobColumn::BackupFrom, QString(u"echo vorher > '"_s + f.src + u"marker.txt'"_s));
    f.table().setField(JobColumn::BackupTo, QString(u"ls -R '"_s + f.dst + u"' > '"_s + f.env.path(u"nachher.txt'"_s)));

    QCOMPARE(f.run(), 0);
    QCOMPARE(TestEnv::readFile(f.mirrored(u"marker.txt"_s)), "vorher\n"_ba); // written before the items ran
    // The after-script may finish later, so its output is polled for up to five seconds. The ls -R
    // listing must include marker.txt, which shows that the script ran after the copy.
    QTRY_VERIFY_WITH_TIMEOUT(TestEnv::readFile(f.env.path(u"nachher.txt"_s)).contains("marker.txt"), 5000);
}

void TestBackupRun::loggedRunWritesTheLog()
{
    Fixture f;
    Registry& registry = f.ctx().registry;
    // Turns logging on with one line per file and puts the log folder inside the test tree.
    registry.setDwordValue(registry.settingsRoot(), RegKeys::Settings, u"LoggingOn"_s, 1);
    registry.setDwordValue(registry.settingsRoot(), RegKeys::Settings, u"LoggingEachFile"_s, 1);
    registry.setTextValue(registry.settingsRoot(), RegKeys::Settings, u"LogfilePath"_s, f.env.path(u"LOG/"_s));
    f.addSourceItem();
    // A missing second source puts an error into the log and makes the exit code 1.
    f.addItem(f.env.path(u"fehlt/"_s), f.dst);

    QCOMPARE(f.run(), 1);
    const QStringList logs = QDir(f.env.path(u"LOG"_s)).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    // It names every file backed up: for its user's eyes only.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFileInfo(f.env.path(u"LOG/"_s) + logs[0]).permissions() & others, QFile::Permissions());
    const QString log = QString::fromUtf8(TestEnv::readFile(f.env.path(u"LOG/"_s) + logs[0]));
    // The log names the item's source and destination, a copied file, the error for item 2, and
    // the end of the run.
    for (const QString& expected : {QString(u"Quelle: "_s + f.src), QString(u"Ziel: "_s + f.dst), u"Docs/Deep/c.dat"_s,
                                    u"Die Quelle #2 kann nicht gefunden werden"_s, u"Beendet"_s})
        QVERIFY2(log.contains(expected), qPrintable(expected + u"\n---\n"_s + log));
    QVERIFY(!log.contains(f.src + u"a.txt"_s)); // copied files are listed relative to the item's source
}

void TestBackupRun::destinationInsideSourceIsNotBackedUpIntoItself()
{
    Fixture f;
    f.addItem(f.src, f.src + u"Sicherung/"_s);
    // The destination is created inside the source before the run, so a walk of the source would
    // reach it.
    QVERIFY(QDir().mkpath(f.src + u"Sicherung"_s));
    QCOMPARE(f.run(), 1); // refused: every run would back the last one up one level deeper
    QCOMPARE(f.ctx().run.backedUpFiles, 0);
    QCOMPARE(filesBelow(f.src + u"Sicherung"_s), QStringList());
}

void TestBackupRun::cancelStopsTheRun()
{
    TestEnv env;
    // Cancel is requested while the second .txt file is shown.
    CancellingUi ui(env.ui, 2);
    // The context is built on the cancelling UI, so the run's file texts pass through it.
    AppContext ctx(ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    // Without this, no cancel is ever requested.
    ui.run = &ctx.run;
    for (int i = 0; i < 10; ++i)
        env.writeFile(u"src/f%1.txt"_s.arg(i), "x");
    loadBackupSet(ctx, QString(), true, true, QString());
    // Two items over the same source; whether the second one runs shows whether cancel ends the
    // whole run.
    for (const QString& to : {env.path(u"dst1/"_s), env.path(u"dst2/"_s)}) {
        JobItem item;
        item.backupFrom = env.path(u"src/"_s);
        item.backupTo = to;
        item.checked = true;
        item.preservePath = false;
        JobItems::addItem(*ctx.job.table, item);
    }
    NoPrinter printer;
    NoMailer mailer;
    BackupRun run(ctx, printer, mailer);
    env.ui.queueAnswer(int(CancelCopyChoice::DeleteFile)); // asked for the file being copied at the cancel
    // An empty path runs the job already loaded in ctx.
    run.makeBackupNow(QString());

    QCOMPARE(run.exitCode(), 1);
    QCOMPARE(ctx.run.backedUpFiles, 1); // the file shown when cancel was pressed is not copied
    QCOMPARE(filesBelow(env.path(u"dst1"_s)).size(), 1);
    QVERIFY(!QFileInfo::exists(env.path(u"dst2"_s))); // the second item did not run
    QVERIFY(ctx.run.lastRunCancelled);
    // The request flag is cleared after the run, while lastRunCancelled keeps the outcome.
    QVERIFY(!ctx.run.cancelRequested);
    // 1 saved and 2 checked: the first file, and the file being copied at the cancel.
    QCOMPARE(env.ui.runMessages.last().text, endText(QString(), Ending::NotCompleted, 1, 2));
}

void TestBackupRun::itemPathsAndTheProgressOfSilentRuns()
{
    Fixture f;
    f.addSourceItem();
    f.addItem(f.src + u"Docs/"_s, f.dst + u"flach/"_s, false); // no sub-folders: counted all the same
    // The destination contains the [yyyy] variable, which the progress panel expands.
    f.addItem(f.src + u"a.txt"_s, f.dst + u"Datei [yyyy]"_s, false);
    ScriptedUi& ui = f.env.ui;
    const QStringList sources{f.src, f.src + u"Docs/"_s, f.src + u"a.txt"_s};
    // Collects status texts that carry a percentage and tray tips of a running backup.
    const auto progressTexts = [&ui] {
        QStringList texts = ui.statusTexts.filter(u"%)"_s);
        texts += ui.trayTips.filter(u"Wird gesichert"_s);
        return texts;
    };

    // Interactively the progress panel gets the item's paths, with the destination's variables expanded.
    QCOMPARE(f.run(), 0);
    // The third destination shows [yyyy] already expanded by the test environment's clock.
    const QList<std::pair<QString, QString>> paths{
        {sources[0], f.dst}, {sources[1], f.dst + u"flach/"_s}, {sources[2], f.dst + u"Datei 2024"_s}};
    QCOMPARE(ui.itemPaths, paths);
    // Interactive runs produce no progress texts of either kind.
    QCOMPARE(progressTexts(), QStringList());

    // A silent run shows each item's source and how far it is in the small window, and the whole run's
    // percentage with the item's source in the tray tip; the search for changed files does not overwrite it.
    ui.statusTexts.clear();
    ui.trayTips.clear();
    f.ctx().run.silentMode = true;
    QCOMPARE(f.run(), 0);
    for (const QString& source : sources) {
        // Each source is shown at 0,00% and at 100,00%, with a comma and two decimals.
        QVERIFY2(ui.statusTexts.contains(source + u" (0,00%)"_s), qPrintable(ui.statusTexts.join(u'\n')));
        QVERIFY2(ui.statusTexts.contains(source + u" (100,00%)"_s), qPrintable(ui.statusTexts.join(u'\n')));
    }
    QVERIFY(!ui.statusTexts.contains(u"Durchsuche auf geänderte Dateien..."_s));
    // The tips of the three items plus the end message make at least three.
    QVERIFY2(ui.trayTips.size() >= 3, qPrintable(ui.trayTips.join(u'\n')));
    QVERIFY2(ui.trayTips.first().startsWith(u"Wird gesichert: "_s) &&
                 ui.trayTips.first().endsWith(u" – "_s + sources[0]),
             qPrintable(ui.trayTips.first()));
    // The tip before the last shows the third item at 100 %, and the last one is the end message.
    QCOMPARE(ui.trayTips[ui.trayTips.size() - 2], u"Wird gesichert: 100 % – "_s + sources[2]);
    QVERIFY(ui.trayTips.last().startsWith(u"Das Backup"_s));
}

void TestBackupRun::diskFullFailsTheFileWithoutPartialCopy()
{
    Fixture f;
    const QString small = f.env.path(u"klein"_s);
    QVERIFY(QDir().mkpath(small));
    QString output;
    // Mounts a 1 MiB tmpfs over the folder. Mounting needs privileges, so the test skips where it
    // cannot.
    if (!runCommand(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, small}, &output))
        QSKIP(qPrintable(u"a small tmpfs cannot be mounted here: "_s + output));
    // Declared after the Fixture, so it runs first and unmounts before the test folder is removed.
    const auto unmount = qScopeGuard([&] { runCommand(u"umount"_s, {small}); });
    // 2 MiB cannot fit on the 1 MiB file system, while the three small files can.
    f.env.writeFile(u"src/Docs/gross.bin"_s, QByteArray(2 * 1024 * 1024, 'g'));
    f.addItem(f.src, small + u"/"_s, true, false, false);

    f.env.ui.queueAnswer(0); // the drive-full question closed: go on with the next file
    // Exit code 2: one failed file and three copied, reported in a drive-full box rather than as a
    // problem entry.
    QCOMPARE(f.run(), 2);
    QCOMPARE(f.ctx().run.failedFiles, 1);
    QCOMPARE(f.ctx().run.backedUpFiles, 3);
    QCOMPARE(f.problems(), QStringList());
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QVERIFY2(f.env.ui.boxes[0].text.contains(f.src + u"Docs/gross.bin"_s), qPrintable(f.env.ui.boxes[0].text));
    QVERIFY2(f.env.ui.boxes[0].text.endsWith(u" ist voll."_s), qPrintable(f.env.ui.boxes[0].text));
    // No partial gross.bin is left on the small file system.
    QCOMPARE(filesBelow(small), (QStringList{u"Docs/Deep/c.dat"_s, u"Docs/b.txt"_s, u"a.txt"_s}));
}

void TestBackupRun::folderThatCannotBeCreatedIsReported()
{
    Fixture f;
    const QString small = f.env.path(u"voll"_s);
    QVERIFY(QDir().mkpath(small));
    QString output;
    // A file system without room for one more entry: no destination folder can be created.
    if (!runCommand(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m,nr_inodes=1"_s, u"tmpfs"_s, small}, &output))
        QSKIP(qPrintable(u"a small tmpfs cannot be mounted here: "_s + output));
    const auto unmount = qScopeGuard([&] { runCommand(u"umount"_s, {small}); });
    f.addItem(f.src, small + u"/"_s, true, false, false);

    f.env.ui.queueAnswer(vb::Cancel); // the drive-full question: stop
    // Stopping at the question ends the run with exit code 1 and nothing copied.
    QCOMPARE(f.run(), 1);
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QVERIFY2(f.env.ui.boxes[0].text.endsWith(u" ist voll."_s), qPrintable(f.env.ui.boxes[0].text));
    QCOMPARE(f.ctx().run.backedUpFiles, 0);
    QVERIFY(filesBelow(small).isEmpty());
}

void TestBackupRun::sizeText_data()
{
    // 1536 / 1024 = 1.5 gives 2 KB, while 2.5 and 3.5 round to even (2 and 4). Exactly 1 MiB still
    // shows as KB. MB has one decimal and GB two, with a comma as decimal sign, no trailing zeros
    // and no grouping.
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("nothing") << 0.0 << u"0 Byte"_s;
    QTest::addRow("bytes") << 1023.0 << u"1023 Byte"_s;
    QTest::addRow("one KB") << 1024.0 << u"1 KB"_s;
    QTest::addRow("1536 rounds to 2") << 1536.0 << u"2 KB"_s;
    QTest::addRow("2.5 KB half to even") << 2560.0 << u"2 KB"_s;
    QTest::addRow("3.5 KB half to even") << 3584.0 << u"4 KB"_s;
    QTest::addRow("exactly 1 MiB stays KB") << 1048576.0 << u"1024 KB"_s;
    QTest::addRow("3.5 MiB") << 3.5 * 1048576 << u"3,5 MB"_s;
    QTest::addRow("1.25 MiB half to even") << 1.25 * 1048576 << u"1,2 MB"_s;
    QTest::addRow("2 MiB without zeros") << 2.0 * 1048576 << u"2 MB"_s;
    QTest::addRow("GB two decimals") << 1.375 * 1073741824 << u"1,38 GB"_s;
    QTest::addRow("no group separator") << 1500.0 * 1073741824 << u"1500 GB"_s;
}

void TestBackupRun::sizeText()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    // formatSize takes the byte count as a double.
    QCOMPARE(formatSize(bytes), text);
}

void TestBackupRun::countOfSubFilesAndItsCache()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    // Two top-level files, one in s, one in s/t, and z/link, a link to s.
    env.writeFile(u"z/a.txt"_s, "");
    env.writeFile(u"z/b.dat"_s, "");
    env.writeFile(u"z/s/c.txt"_s, "");
    env.writeFile(u"z/s/t/d.TXT"_s, "");
    QVERIFY(QFile::link(env.path(u"z/s"_s), env.path(u"z/link"_s)));
    const QString z = env.path(u"z/"_s);
    const bool noCancel = false;
    // Without subfolders only a.txt and b.dat count.
    QCOMPARE(countOfSubFiles(ctx, z, u"*.*"_s, noCancel), 2);
    // 4: the link is not followed, or c.txt and d.TXT would count twice.
    QCOMPARE(countOfSubFiles(ctx, z, u"*.*"_s, noCancel, {.subfolders = true}), 4);
    // *.txt matches d.TXT too, giving 3, so the match ignores case.
    QCOMPARE(countOfSubFiles(ctx, z, u"*.txt"_s, noCancel, {.subfolders = true}), 3);
    // + s and s/t, not the link
    QCOMPARE(countOfSubFiles(ctx, z, u"*.*"_s, noCancel, {.subfolders = true, .countFolders = true}), 6);
    const bool cancel = true;
    // A cancel flag that is already true gives 0.
    QCOMPARE(countOfSubFiles(ctx, z, u"*.*"_s, cancel, {.subfolders = true}), 0);

    // Above 1000 files the count is remembered and used the next time
    const QString big = env.path(u"big/"_s);
    QVERIFY(QDir().mkpath(big));
    // 1001 empty files, one more than the limit the comment names.
    for (int i = 0; i < 1001; ++i)
        QVERIFY(::close(::creat(QFile::encodeName(big + QString::number(i)).constData(), 0644)) == 0);
    QCOMPARE(countOfSubFiles(ctx, big, u"*.*"_s, noCancel, {.subfolders = true, .allowSaved = true}), 1001);
    QFile::remove(big + u"0"_s);
    // With allowSaved, the remembered 1001 comes back although one file is gone; without it, the
    // walk gives 1000.
    QCOMPARE(countOfSubFiles(ctx, big, u"*.*"_s, noCancel, {.subfolders = true, .allowSaved = true}), 1001);
    QCOMPARE(countOfSubFiles(ctx, big, u"*.*"_s, noCancel, {.subfolders = true}), 1000);
    // Up to 1000 nothing is remembered
    QCOMPARE(countOfSubFiles(ctx, z, u"*.*"_s, noCancel, {.subfolders = true, .allowSaved = true}), 4);
    env.writeFile(u"z/e.txt"_s, "");
    // Nothing was remembered for z, so the new e.txt counts at once.
    QCOMPARE(countOfSubFiles(ctx, z, u"*.*"_s, noCancel, {.subfolders = true, .allowSaved = true}), 5);

    // A run remembers the files it walked in an item (from 1001 on) under the source the count reads
    for (const QString& name : {u"neu1"_s, u"neu2"_s})
        env.writeFile(u"big/"_s + name, "");
    loadBackupSet(ctx, QString(), true, true, QString());
    JobItem item;
    item.backupFrom = env.path(u"big"_s); // without the trailing "/"
    item.backupTo = env.path(u"bigcopy/"_s);
    item.includeSubFolders = true;
    item.checked = true;
    JobItems::addItem(*ctx.job.table, item);
    NoPrinter printer;
    NoMailer mailer;
    BackupRun(ctx, printer, mailer).makeBackupNow(QString());
    // 1000 files plus the two new ones gives 1002 copied.
    QCOMPARE(ctx.run.backedUpFiles, 1002);
    // The count read with allowSaved under big/ is the run's 1002, although the item named the
    // folder without a trailing slash.
    QCOMPARE(countOfSubFiles(ctx, big, u"*.*"_s, noCancel, {.subfolders = true, .allowSaved = true}), 1002);
}

void TestBackupRun::requestsDuringASilentRunAreQueuedOnce()
{
    TestEnv env;
    RequestingUi ui(env.ui);
    AppContext ctx(ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    // A silent run.
    ctx.run.silentMode = true;
    runfixture::NoPrinter printer;
    runfixture::NoMailer mailer;
    BackupRun run(ctx, printer, mailer);
    // Jobs that do not exist: each run says so in the message window.
    const QString first = env.path(u"Erster.qvb"_s);
    const QString second = env.path(u"Zweiter.qvb"_s);
    const QString third = env.path(u"Dritter.qvb"_s);
    // At the first message of the first run, asks for second, third and second again while that
    // run is still going.
    ui.duringRun = [&] {
        run.makeBackupNow(second);
        run.makeBackupNow(third);
        run.makeBackupNow(second);
    };
    run.makeBackupNow(first);

    QStringList ran;
    // Collects, in message order, the jobs whose not-found message appeared.
    for (const RunMessage& message : env.ui.runMessages)
        for (const QString& job : {first, second, third})
            if (message.text.startsWith(u"Der Auftrag "_s + job + u" kann nicht gefunden werden."_s))
                ran << job;
    // Each job ran exactly once, in the order of its first request; the repeated request for
    // second added no run.
    QCOMPARE(ran, (QStringList{first, second, third}));
    QVERIFY(!ctx.run.backupRunning);
    // Afterwards no run is active and the queue is empty.
    QVERIFY(ctx.run.jobQueue.isEmpty());
}

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication and no widgets.
QTEST_GUILESS_MAIN(TestBackupRun)
#include "tst_backuprun.moc"
