#include "FaultRun.h"
#include "store/JobProperties.h"

#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr uid_t Nobody = 65534;

// A symbolic link at path to target, owned by another user than the one the run works as (as root can make).
bool plantForeignLink(const QString& target, const QString& path)
{
    return QFile::link(target, path) && ::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

// What lies outside the backup and must stay as it is.
struct Outside {
    QString folder;
    explicit Outside(FaultRun& f) : folder(f.env.path(u"aussen/"_s))
    {
        FaultRun::writeFile(folder + u"wichtig.txt"_s, "wichtig", 0);
    }
    QStringList files() const { return FaultRun::filesBelow(folder); }
    bool untouched() const
    {
        return files() == QStringList{u"wichtig.txt"_s} && TestEnv::readFile(folder + u"wichtig.txt"_s) == "wichtig";
    }
};
} // namespace

// Symbolic links in the source and in the backup: the run never follows one that it did not get from the
// user, never writes or deletes through one, and never keeps one as a version.
class TestLinks : public QObject {
    Q_OBJECT

private slots:
    void linksInTheSourceAreNeitherFollowedNorCopied()
    {
        FaultRun f;
        Outside outside(f);
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Ordner/a.txt"_s, "a", 0);
        QVERIFY(QFile::link(f.src, f.src + u"Ordner/Schleife"_s));
        QVERIFY(QFile::link(outside.folder, f.src + u"nach-aussen"_s));
        QVERIFY(QFile::link(outside.folder + u"wichtig.txt"_s, f.src + u"wichtig.txt"_s));
        QVERIFY(QFile::link(f.env.path(u"gibt-es-nicht"_s), f.src + u"kaputt"_s));
        f.addItem(f.src, dst);

        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"Ordner/a.txt"_s});
        QVERIFY(outside.untouched());
    }

    // A source folder that another user replaced by a link after the walk listed its parent is not entered.
    void sourceFolderReplacedByForeignLinkIsNotEntered()
    {
        FaultRun f;
        Outside outside(f);
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"X/x.txt"_s, "x", 0);
        FaultRun::writeFile(f.src + u"Y/y.txt"_s, "y", 0);
        f.addItem(f.src, dst);
        // Whichever of the two folders is copied first, the other one is replaced then.
        auto replaced = std::make_shared<QString>();
        const auto replace = [&](const QString& folder) {
            *replaced = folder;
            QVERIFY(QFile::rename(f.src + folder, f.src + folder + u".weg"_s));
            QVERIFY(plantForeignLink(outside.folder, f.src + folder));
        };
        FaultInjection::setHandler([&, replaced](FaultInjection::Point point, const QString& path) {
            if (point == FaultInjection::Point::CopyChunk && replaced->isEmpty())
                replace(path.endsWith(u"/x.txt"_s) ? u"Y"_s : u"X"_s);
            return 0;
        });

        QCOMPARE(f.run(), 2);
        QCOMPARE(f.problems().size(), 1);
        QVERIFY2(f.problems()[0].contains(u"Der Ordner kann nicht gelesen werden"_s), qPrintable(f.problems()[0]));
        const QString walked = *replaced == u"Y"_s ? u"X/x.txt"_s : u"Y/y.txt"_s;
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{walked});
    }

    // A folder of the backup that another user replaced by a link to a place of their choice, before the run
    // (a folder on the way to the copies) or while the run writes into it, is never written through.
    void backupFolderReplacedByForeignLinkIsNotWrittenThrough_data()
    {
        QTest::addColumn<bool>("duringRun");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("exitCode");
        // The folders cannot be created: Abort/Retry/Ignore, an error.
        QTest::addRow("before the run") << false << QStringList{u"Tief/c.txt"_s, u"a.txt"_s} << 1;
        // The file being copied then, and the next one of the folder, fail.
        QTest::addRow("while the run writes into it") << true << QStringList{u"a.txt"_s, u"b.txt"_s} << 2;
    }
    void backupFolderReplacedByForeignLinkIsNotWrittenThrough()
    {
        QFETCH(bool, duringRun);
        QFETCH(QStringList, files);
        QFETCH(int, exitCode);
        FaultRun f;
        Outside outside(f);
        const QString dst = f.env.path(u"dst/"_s);
        for (const QString& name : files)
            FaultRun::writeFile(f.src + u"Ordner/"_s + name, "alt", 0);
        f.addItem(f.src, dst, true);
        QCOMPARE(f.run(), 0);
        for (const QString& name : files)
            FaultRun::writeFile(f.src + u"Ordner/"_s + name, "neu", 100);

        const auto replace = [&] {
            QVERIFY(QFile::rename(dst + u"Ordner"_s, dst + u"Ordner.weg"_s));
            QVERIFY(plantForeignLink(outside.folder, dst + u"Ordner"_s));
        };
        if (duringRun) {
            auto done = std::make_shared<bool>(false);
            FaultInjection::setHandler([&, done](FaultInjection::Point point, const QString& path) {
                if (point == FaultInjection::Point::CopyChunk && path.startsWith(dst + u"Ordner/"_s) && !*done) {
                    *done = true;
                    replace();
                }
                return 0;
            });
        } else {
            replace();
        }

        QCOMPARE(f.run(), exitCode);
        QCOMPARE(f.problems().size(), 2);
        QVERIFY2(outside.untouched(), qPrintable(outside.files().join(u' ')));
        // The old copies stay as they were, none of them historized.
        QCOMPARE(FaultRun::filesBelow(dst + u"Ordner.weg"_s), files);
        for (const QString& name : files)
            QCOMPARE(TestEnv::readFile(dst + u"Ordner.weg/"_s + name), "alt"_ba);
    }

    // Deleting the destination first removes a link found in the backup as a link, never what it points to.
    void deletingTheDestinationFirstDoesNotDeleteThroughLinks()
    {
        FaultRun f;
        Outside outside(f);
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Ordner/a.txt"_s, "a", 0);
        QVERIFY(QDir().mkpath(dst));
        QVERIFY(QFile::link(outside.folder, dst + u"Ordner"_s)); // where the first-level folder will be deleted
        f.addItem(f.src, dst);
        subSetTaskProperty(*f.ctx().job.table, u"DELDEST"_s, u"1"_s);

        QCOMPARE(f.run(), 0);
        QVERIFY(outside.untouched());
        QVERIFY(!QFileInfo(dst + u"Ordner"_s).isSymLink());
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"Ordner/a.txt"_s});
    }

    // A link at the place of a copy is replaced by the new copy; it is not kept as a version, whose restore
    // would bring back whatever it points to.
    void linkAtTheCopysPlaceIsNotKeptAsAVersion()
    {
        FaultRun f;
        Outside outside(f);
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"a.txt"_s, "neu", 500);
        QVERIFY(QDir().mkpath(dst));
        QVERIFY(QFile::link(outside.folder + u"wichtig.txt"_s, dst + u"a.txt"_s));
        f.addItem(f.src, dst, true);

        QCOMPARE(f.run(), 0);
        QCOMPARE(FaultRun::filesBelow(dst), QStringList{u"a.txt"_s});
        QVERIFY(!QFileInfo(dst + u"a.txt"_s).isSymLink());
        QCOMPARE(TestEnv::readFile(dst + u"a.txt"_s), "neu"_ba);
        QVERIFY(outside.untouched());
    }
};

QTEST_GUILESS_MAIN(TestLinks)
#include "tst_links.moc"
