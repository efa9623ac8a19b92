#include "FaultRun.h"

#include <QProcess>
#include <QtTest>

#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What a run killed in the middle leaves in the backup (unfinished copies, temporary archives, the open-file
// tool's copies) goes with the next run of the item, also where nothing changed. Files of the user that only look
// alike stay, and so does anything a live process holds.
class TestLeftovers : public QObject {
    Q_OBJECT

private slots:
    void nextRunRemovesItsOwnLeftovers()
    {
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Ordner/a.txt"_s, "a", 0);
        FaultRun::writeFile(f.src + u"b.txt"_s, "b", 0);
        f.addItem(f.src, dst);
        QCOMPARE(f.run(), 0);

        const QStringList leftovers = {
            u".qvb-Ab3dE9.part"_s,                    // an unfinished copy
            u"Ordner/.qvb1a2b3c"_s,                   // the zip writer's archive
            u"Ordner/.qvb1a2b3c.x7k2m9"_s,            // the zip library's temporary file beside it
            u"Ordner/a.txt_new(20240315523001234)"_s, // the open-file tool's copy
        };
        const QStringList lookAlikes = {
            u"notes.qvb"_s,           u"report_new.txt"_s,        u".qvb-config"_s,      u"Ordner/.qvbnotes"_s,
            u"Ordner/a.txt_new(1)"_s, u"Ordner/.qvb1a2b3c.old"_s, u"b.txt_new(Kopie)"_s, u"Ordner/.qvb-Ab3dE9.txt"_s,
        };
        for (const QString& name : leftovers + lookAlikes)
            f.env.writeFile(u"dst/"_s + name, "x");
        // Leftover names held by live processes: one locked here, one open in another process.
        const QString locked = f.env.writeFile(u"dst/.qvb-Locked.part"_s, "x");
        const QString open = f.env.writeFile(u"dst/b.txt_new(20240315523009876)"_s, "x");
        QFile lockedFile(locked);
        QVERIFY(lockedFile.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(lockedFile.handle(), LOCK_EX | LOCK_NB), 0);
        QProcess holder;
        holder.setStandardInputFile(open);
        holder.start(u"sleep"_s, {u"60"_s});
        QVERIFY(holder.waitForStarted());
        // Not a regular file: a link and a folder with leftover names.
        QVERIFY(QFile::link(dst + u"b.txt"_s, dst + u".qvbabcdef"_s));
        QVERIFY(QDir().mkpath(dst + u".qvb-Folder.part"_s));

        QCOMPARE(f.run(), 0);
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(f.problems(), QStringList());
        QStringList expected = lookAlikes + QStringList{u"Ordner/a.txt"_s, u"b.txt"_s, u".qvb-Locked.part"_s,
                                                        u"b.txt_new(20240315523009876)"_s, u".qvbabcdef"_s};
        expected.sort();
        QCOMPARE(FaultRun::filesBelow(dst), expected);
        QVERIFY(QFileInfo(dst + u".qvb-Folder.part"_s).isDir());
        QCOMPARE(TestEnv::readFile(dst + u"b.txt"_s), "b"_ba);
    }

    void leftoversAreNeverRemovedThroughAnotherUsersLink()
    {
        if (::geteuid() != 0)
            QSKIP("giving a link to another user needs root");
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Ordner/a.txt"_s, "a", 0);
        f.addItem(f.src, dst);
        QCOMPARE(f.run(), 0);
        // Another user replaced a folder of the backup by a link to files of someone else's with names like ours.
        const QString victim = f.env.writeFile(u"fremd/.qvb1a2b3c"_s, "not ours");
        const QString folder = dst + u"Ordner"_s; // the items store straight into dst
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(f.env.path(u"fremd"_s), folder));
        QCOMPARE(::lchown(QFile::encodeName(folder).constData(), 54321, 54321), 0);

        f.run();
        QCOMPARE(TestEnv::readFile(victim), "not ours"_ba);
    }
};

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
