// Finding the copies in a backup whose original is gone, and removing them.
#include "ImmutableFile.h"
#include "TestEnv.h"
#include "cleanup/CleanupPlace.h"
#include "cleanup/DeletedFiles.h"
#include "cleanup/ManualDeletion.h"
#include "engine/AbsentMedia.h"
#include "engine/HistorizedVersions.h"
#include "MountedTmpfs.h"

#include <QDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A backup "dst" of the source folder "src" (kept with its whole path below ROOT$).
struct Backup {
    TestEnv env;
    QString src = env.path(u"src/"_s);
    QString dst = env.path(u"dst/"_s);
    QString mirror = u"ROOT$"_s + src; // relative to dst

    // The source keeps a file: an empty source folder may be the mount point of a medium that is not there.
    Backup() { original(u"bleibt.txt"_s); }
    // A copy in the backup, at relative below dst.
    void copy(const QString& relative) const { env.writeFile(u"dst/"_s + relative, "copy"); }
    void original(const QString& relative) const { env.writeFile(u"src/"_s + relative, "original"); }

    std::vector<DeletedFiles::Entry> find() const
    {
        const CleanupPlace place = CleanupPlace::open(*env.ctx, dst);
        return DeletedFiles::find(place, AbsentMedia(*env.ctx), {});
    }
    // "path -> original" of each entry found, a folder's path ending with "/", sorted.
    QStringList found() const
    {
        QStringList lines;
        for (const DeletedFiles::Entry& entry : find())
            lines << entry.path + (entry.folder ? u"/"_s : QString()) + u" -> "_s + entry.original;
        lines.sort();
        return lines;
    }
    DeletedFiles::Report remove(const std::vector<DeletedFiles::Entry>& entries) const
    {
        const CleanupPlace place = CleanupPlace::open(*env.ctx, dst);
        return DeletedFiles::remove(place, AbsentMedia(*env.ctx), entries, {});
    }
};

void makeLink(const QString& target, const QString& at)
{
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0);
}
} // namespace

class TestDeletedFiles : public QObject {
    Q_OBJECT

private slots:
    void onlyConfirmedGoneCurrentCopiesAreListed();
    void removalTakesLinksNotTheirTargets();
    void undeletableCopyIsReportedAndTheRestGoes();
    void originalThatCameBackKeepsItsCopy();
    void emptiedFolderIsOfferedAnUnpluggedDiskIsNot();
    void cancelStopsBeforeTheNextEntry();
};

void TestDeletedFiles::onlyConfirmedGoneCurrentCopiesAreListed()
{
    Backup b;
    const QString historized =
        insertBeforeExtension(u"alt.txt"_s, u"_"_s + historizedStamp(QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5))));
    struct Case {
        QString copy;     // below dst
        QString original; // made in src when not empty
        bool listed;
    };
    const Case cases[] = {
        {b.mirror + u"weg.txt"_s, {}, true},
        {b.mirror + u"da.txt"_s, u"da.txt"_s, false},
        {b.mirror + u"Mit Leerzeichen ÄÖÜ é.txt"_s, {}, true},
        {b.mirror + u"Tief/Ordner mit Blank/ß.txt"_s, u"Tief/Ordner mit Blank/anderes"_s, true},
        // A packed copy stays while its original exists; without it, it goes.
        {b.mirror + u"bericht.doc.zip"_s, u"bericht.doc"_s, false},
        {b.mirror + u"verpackt.doc.zip"_s, {}, true},
        // History is never listed, even when the original is gone.
        {b.mirror + historized, {}, false},
        // A copy stored without its path, and one of a Windows drive, have no original here.
        {u"flach/weg.txt"_s, {}, false},
        {u"C$/Daten/weg.txt"_s, {}, false},
        // A file where the original's folder was: the original cannot be looked at (ENOTDIR), so it is not gone.
        {b.mirror + u"war-ordner/drin.txt"_s, u"war-ordner"_s, false},
    };
    QStringList expected;
    for (const Case& c : cases) {
        b.copy(c.copy);
        if (!c.original.isEmpty())
            b.original(c.original);
        if (c.listed)
            expected << c.copy + u" -> /"_s + c.copy.mid(6);
    }
    // A gone folder is listed once and its content is not.
    b.copy(b.mirror + u"Alt/eins.txt"_s);
    b.copy(b.mirror + u"Alt/Unter/zwei.txt"_s);
    expected << b.mirror + u"Alt/ -> "_s + b.src + u"Alt"_s;
    expected.sort();
    QCOMPARE(b.found(), expected);
}

// A folder the user emptied offers its deleted files; a disk that was mounted in the source when it was backed up
// and is unplugged now offers nothing, though its mount point is just as empty, and its copies are not removed.
void TestDeletedFiles::emptiedFolderIsOfferedAnUnpluggedDiskIsNot()
{
    Backup b;
    MountedTmpfs disk(b.src + u"Stick"_s, u"size=1m"_s);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    b.original(u"Stick/liste.txt"_s);
    AbsentMedia::rememberMountsBelow(*b.env.ctx, b.src); // as the backup run does
    disk.unmount();
    QVERIFY(QDir().mkpath(b.src + u"Leer"_s));
    for (const QString& copy : {u"Stick/liste.txt"_s, u"Stick/Fotos/bild.jpg"_s, u"Leer/alt.txt"_s})
        b.copy(b.mirror + copy);

    const std::vector<DeletedFiles::Entry> found = b.find();
    QCOMPARE(b.found(), QStringList{b.mirror + u"Leer/alt.txt -> "_s + b.src + u"Leer/alt.txt"_s});

    // A list confirmed while the disk looked gone removes nothing of it.
    const std::vector<DeletedFiles::Entry> stale{{b.mirror + u"Stick/liste.txt"_s, b.src + u"Stick/liste.txt"_s, false},
                                                 {b.mirror + u"Stick/Fotos"_s, b.src + u"Stick/Fotos"_s, true}};
    QCOMPARE(b.remove(stale).removed, 0);
    QVERIFY(QFileInfo::exists(b.dst + b.mirror + u"Stick/liste.txt"_s));
    QVERIFY(QFileInfo::exists(b.dst + b.mirror + u"Stick/Fotos/bild.jpg"_s));
}

void TestDeletedFiles::removalTakesLinksNotTheirTargets()
{
    Backup b;
    // The user's own folder, which links planted in the backup point at.
    b.env.writeFile(u"meins/brief.txt"_s, "mine");
    b.env.writeFile(u"meins/Fotos/bild.jpg"_s, "mine");
    const QString mine = b.env.path(u"meins"_s);
    QDir().mkpath(b.dst + b.mirror + u"Weg"_s);
    makeLink(mine, b.dst + b.mirror + u"link"_s);      // a file entry: its original is gone
    makeLink(mine, b.dst + b.mirror + u"Weg/innen"_s); // inside a gone folder
    b.copy(b.mirror + u"Weg/kopie.txt"_s);

    const std::vector<DeletedFiles::Entry> found = b.find();
    QCOMPARE(found.size(), 2u);
    const DeletedFiles::Report report = b.remove(found);

    QCOMPARE(report.failures, QStringList());
    QCOMPARE(report.removed, 2);
    QVERIFY(!QFileInfo(b.dst + b.mirror + u"link"_s).isSymLink());
    QVERIFY(!QFileInfo::exists(b.dst + b.mirror + u"Weg"_s));
    QCOMPARE(TestEnv::readFile(mine + u"/brief.txt"_s), QByteArray("mine"));
    QCOMPARE(TestEnv::readFile(mine + u"/Fotos/bild.jpg"_s), QByteArray("mine"));
}

void TestDeletedFiles::undeletableCopyIsReportedAndTheRestGoes()
{
    Backup b;
    b.copy(b.mirror + u"a.txt"_s);
    b.copy(b.mirror + u"Fest/b.txt"_s);
    b.copy(b.mirror + u"Fest/c.txt"_s);
    b.copy(b.mirror + u"z.txt"_s);
    const std::vector<DeletedFiles::Entry> found = b.find();
    QCOMPARE(found.size(), 3u); // a.txt, z.txt and the folder "Fest"
    ImmutableFile stuck(b.dst + b.mirror + u"a.txt"_s);
    ImmutableFile stuckInFolder(b.dst + b.mirror + u"Fest/b.txt"_s);
    if (!stuck.set() || !stuckInFolder.set())
        QSKIP("the immutable attribute cannot be set here");

    const DeletedFiles::Report report = b.remove(found);

    QCOMPARE(report.removed, 1);
    QCOMPARE(report.failures.size(), 2);
    QVERIFY2(report.failures[0].endsWith(u": "_s + b.dst + b.mirror + u"a.txt"_s), qPrintable(report.failures[0]));
    QVERIFY2(report.failures[0].startsWith(QString::fromLocal8Bit(::strerror(EPERM))), qPrintable(report.failures[0]));
    QVERIFY2(report.failures[1].endsWith(u": "_s + b.dst + b.mirror + u"Fest"_s), qPrintable(report.failures[1]));
    QVERIFY(!QFileInfo::exists(b.dst + b.mirror + u"z.txt"_s));
    QVERIFY(QFileInfo::exists(b.dst + b.mirror + u"a.txt"_s));
    QVERIFY(QFileInfo::exists(b.dst + b.mirror + u"Fest/b.txt"_s));
    QVERIFY(!QFileInfo::exists(b.dst + b.mirror + u"Fest/c.txt"_s)); // the rest of the folder went
}

void TestDeletedFiles::originalThatCameBackKeepsItsCopy()
{
    Backup b;
    b.copy(b.mirror + u"zurueck.txt"_s);
    b.copy(b.mirror + u"weg.txt"_s);
    const std::vector<DeletedFiles::Entry> found = b.find();
    QCOMPARE(found.size(), 2u);
    b.original(u"zurueck.txt"_s); // the medium was plugged in again meanwhile

    const DeletedFiles::Report report = b.remove(found);
    QCOMPARE(report.removed, 1);
    QVERIFY(QFileInfo::exists(b.dst + b.mirror + u"zurueck.txt"_s));
    QVERIFY(!QFileInfo::exists(b.dst + b.mirror + u"weg.txt"_s));
}

void TestDeletedFiles::cancelStopsBeforeTheNextEntry()
{
    Backup b;
    for (const QString& name : {u"1.txt"_s, u"2.txt"_s, u"3.txt"_s})
        b.copy(b.mirror + name);
    b.copy(b.mirror + u"Ordner/a.txt"_s);
    b.copy(b.mirror + u"Ordner/b.txt"_s);
    const std::vector<DeletedFiles::Entry> found = b.find();
    QCOMPARE(found.size(), 4u);
    const CleanupPlace place = CleanupPlace::open(*b.env.ctx, b.dst);
    int asked = 0;
    const auto cancelAfterOne = [&] { return ++asked <= 1; };

    const DeletedFiles::Report report = DeletedFiles::remove(place, AbsentMedia(*b.env.ctx), found, cancelAfterOne);
    QVERIFY(report.cancelled);
    QCOMPARE(report.removed, 1);
    QCOMPARE(QDir(b.dst + b.mirror).entryList(QDir::Files).size(), 2); // one of the three files went
    QCOMPARE(QDir(b.dst + b.mirror + u"Ordner"_s).entryList(QDir::Files).size(), 2);

    // By hand: the folder's first file goes, then the cancel leaves the rest and the folder itself.
    asked = 0;
    ManualDeletion deletion(place, cancelAfterOne);
    deletion.deleteFolder(b.mirror + u"Ordner"_s);
    QVERIFY(deletion.cancelled());
    QCOMPARE(deletion.deletedFiles(), 1);
    QCOMPARE(QDir(b.dst + b.mirror + u"Ordner"_s).entryList(QDir::Files).size(), 1);
    QCOMPARE(deletion.failures(), QStringList());
}

QTEST_GUILESS_MAIN(TestDeletedFiles)
#include "tst_deletedfiles.moc"
