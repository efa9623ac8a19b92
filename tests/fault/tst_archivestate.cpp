#include "FaultRun.h"
#include "MountedTmpfs.h"
#include "store/AppDataFolder.h"
#include "store/JobProperties.h"

#include <QDirIterator>
#include <QtTest>

#include <sys/mount.h>
#include <sys/xattr.h>

using namespace Qt::StringLiterals;

namespace {
// What a write to a source would leave behind: its change time (ns) and the size of its extended attribute list.
using Traces = QMap<QString, std::pair<qint64, ssize_t>>;

Traces tracesBelow(const QString& folder)
{
    Traces traces;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : std::as_const(paths)) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        ::lstat(name.constData(), &st);
        char names[256];
        traces.insert(path, {qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                             ::llistxattr(name.constData(), names, sizeof names)});
    }
    return traces;
}

// The number of saved files that the run's end message gives.
int savedFiles(const FaultRun& f)
{
    static const QRegularExpression count(u"Anzahl gesicherte Dateien: (\\d+)"_s);
    const QRegularExpressionMatch match = count.match(f.env.ui.runMessages.last().text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void useQuickMode(FaultRun& f)
{
    setTaskProperty(*f.ctx().job.table, u"NAP"_s, u"1"_s);
}

void append(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(data);
}
} // namespace

// The archive bits that choose the files of the quick mode are the run's own business: a backup never writes
// to its sources (their change times stay, no attribute appears), also on read-only ones, and a store of the
// bits that cannot be used makes the run copy, not skip.
class TestArchiveState : public QObject {
    Q_OBJECT

private slots:
    // A run with the change test and then runs in quick mode: no source's change time moves and no extended
    // attribute is written, while the quick mode copies exactly the files changed since (a rewrite that put
    // the old modification time back among them), then nothing.
    void runsLeaveTheSourcesAlone()
    {
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"Ordner/c.txt"_s, u"Ordner/d.txt"_s})
            FaultRun::writeFile(f.src + name, name.toUtf8(), 100);
        f.addItem(f.src, dst);
        Traces before = tracesBelow(f.src);

        QCOMPARE(f.run(), 0);
        QCOMPARE(savedFiles(f), 4);
        QCOMPARE(tracesBelow(f.src), before);

        useQuickMode(f);
        append(f.src + u"a.txt"_s, " und mehr");
        FaultRun::writeFile(f.src + u"b.txt"_s, "B.TXT", 100); // the same size and time as before
        FaultRun::writeFile(f.src + u"Ordner/e.txt"_s, "neu", 100);
        QVERIFY(QFile::remove(f.src + u"Ordner/d.txt"_s));
        before = tracesBelow(f.src);
        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QCOMPARE(savedFiles(f), 3);
        QCOMPARE(tracesBelow(f.src), before);
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"Ordner/e.txt"_s})
            QCOMPARE(TestEnv::readFile(dst + name), TestEnv::readFile(f.src + name));

        QCOMPARE(f.run(), 0);
        QCOMPARE(savedFiles(f), 0);
        QCOMPARE(tracesBelow(f.src), before);
    }

    // A read-only source (a snapshot, a read-only mount): its bits are cleared like any other's, so the second
    // run in quick mode copies nothing.
    void readOnlySourceInQuickMode()
    {
        FaultRun f;
        MountedTmpfs medium(f.env.path(u"medium"_s), u"size=1m"_s);
        if (!medium.mounted())
            QSKIP("mounting a tmpfs is not permitted here");
        FaultRun::writeFile(medium.path() + u"/Fotos/1.jpg"_s, "eins", 100);
        FaultRun::writeFile(medium.path() + u"/Fotos/2.jpg"_s, "zwei", 100);
        QVERIFY(::mount(nullptr, QFile::encodeName(medium.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                        nullptr) == 0);
        f.addItem(medium.path(), f.env.path(u"dst"_s));
        useQuickMode(f);
        QCOMPARE(f.run(), 0);
        QCOMPARE(savedFiles(f), 2);
        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QCOMPARE(savedFiles(f), 0);
    }

    // A damaged store: the run in quick mode copies every file and says so once; the store is made anew, so the
    // next run copies nothing.
    void damagedStoreCopiesEverythingAndSaysSo()
    {
        FaultRun f;
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s})
            FaultRun::writeFile(f.src + name, name.toUtf8(), 100);
        f.addItem(f.src, f.env.path(u"dst"_s));
        useQuickMode(f);
        QCOMPARE(f.run(), 0);
        QCOMPARE(savedFiles(f), 3);

        const QString store = appDataPath(f.ctx()) + u"Quarvel Software/ArchiveState/archive-state.sqlite"_s;
        QVERIFY(QFile::exists(store));
        QFile damage(store);
        QVERIFY(damage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damage.write(QByteArray(4096, '\x5a'));
        damage.close();
        const int code = f.run();
        const QStringList problems = f.problems();
        QVERIFY2(code == 0, qPrintable(problems.join(u'\n')));
        QCOMPARE(savedFiles(f), 3);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(u"Archivbits"_s), qPrintable(problems.first()));

        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QCOMPARE(savedFiles(f), 0);
    }
};

QTEST_GUILESS_MAIN(TestArchiveState)
#include "tst_archivestate.moc"
