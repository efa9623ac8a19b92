#include "FaultRun.h"
#include "engine/HistorizedVersions.h"
#include "store/JobProperties.h"

#include <QtTest>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr uid_t Nobody = 65534;

// A symbolic link at path to target, owned by another user than the one the run works as (as root can make).
bool plantForeignLink(const QString& target, const QString& path)
{
    return QFile::link(target, path) && ::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

// The target text of the symbolic link at path; empty when it is none.
QString linkTarget(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, length));
}

// The number of saved files that the run's end message gives.
int savedFiles(const FaultRun& f)
{
    static const QRegularExpression count(u"Anzahl gesicherte Dateien: (\\d+)"_s);
    const QRegularExpressionMatch match = count.match(f.env.ui.runMessages.last().text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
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
    // Links in the source are backed up as links with their target texts as they are: to a file, to a folder,
    // dangling, leading out of the source, into a loop. Nothing is followed; a packed item stores them unpacked.
    // A second run copies nothing, a changed target is copied again.
    void linksInTheSourceAreBackedUpAsLinks_data()
    {
        QTest::addColumn<bool>("zipped");
        QTest::addRow("plain") << false;
        QTest::addRow("zipped") << true;
    }
    void linksInTheSourceAreBackedUpAsLinks()
    {
        QFETCH(bool, zipped);
        FaultRun f;
        Outside outside(f);
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"Ordner/a.txt"_s, "a", 0);
        const QList<std::pair<QString, QString>> links = {
            {u"zur-datei"_s, u"Ordner/a.txt"_s},
            {u"zum-ordner"_s, u"Ordner"_s},
            {u"kaputt"_s, f.env.path(u"gibt-es-nicht"_s)},
            {u"raus"_s, u"../../etc/passwd"_s},
            {u"nach-aussen"_s, outside.folder},
            {u"Ordner/Schleife"_s, u".."_s},
        };
        for (const auto& [name, target] : links)
            QVERIFY(QFile::link(target, f.src + name));
        f.addItem(f.src, dst, false, zipped);

        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QVERIFY2(savedFiles(f) == 7, qPrintable(f.env.ui.runMessages.last().text));
        for (const auto& [name, target] : links)
            QCOMPARE(linkTarget(dst + name), target);
        QCOMPARE(TestEnv::readFile(dst + (zipped ? u"Ordner/a.txt.zip"_s : u"Ordner/a.txt"_s)).isEmpty(), false);
        QVERIFY(!QFileInfo::exists(dst + u"Ordner/Schleife/Ordner"_s) ||
                QFileInfo(dst + u"Ordner/Schleife"_s).isSymLink());
        QVERIFY(outside.untouched());

        QCOMPARE(f.run(), 0);
        QCOMPARE(savedFiles(f), 0);

        QVERIFY(QFile::remove(f.src + u"raus"_s));
        QVERIFY(QFile::link(u"../etc/shadow"_s, f.src + u"raus"_s));
        QCOMPARE(f.run(), 0);
        QCOMPARE(savedFiles(f), 1);
        QCOMPARE(linkTarget(dst + u"raus"_s), u"../etc/shadow"_s);
        QVERIFY(outside.untouched());
    }

    // A link that became a folder in the source: the link's copy goes and the folder is written as a folder,
    // never through the old link (which points out of the backup).
    void linkThatBecameAFolderIsNotWrittenThrough()
    {
        FaultRun f;
        Outside outside(f);
        const QString dst = f.env.path(u"dst/"_s);
        QVERIFY(QDir().mkpath(f.src));
        QVERIFY(QFile::link(outside.folder, f.src + u"Ordner"_s));
        f.addItem(f.src, dst);
        QCOMPARE(f.run(), 0);
        QCOMPARE(linkTarget(dst + u"Ordner"_s), outside.folder);

        QVERIFY(QFile::remove(f.src + u"Ordner"_s));
        FaultRun::writeFile(f.src + u"Ordner/wichtig.txt"_s, "neu", 100);
        FaultRun::writeFile(f.src + u"Ordner/b.txt"_s, "b", 100);
        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
        QVERIFY(outside.untouched());
        QVERIFY(!QFileInfo(dst + u"Ordner"_s).isSymLink());
        QCOMPARE(FaultRun::filesBelow(dst), (QStringList{u"Ordner/b.txt"_s, u"Ordner/wichtig.txt"_s}));
        QCOMPARE(TestEnv::readFile(dst + u"Ordner/wichtig.txt"_s), "neu"_ba);
    }

    // A link whose copy cannot be made is reported like a file; a file copy in its place is kept as a version.
    void linkThatCannotBeCopiedIsReported()
    {
        FaultRun f;
        const QString dst = f.env.path(u"dst/"_s);
        FaultRun::writeFile(f.src + u"a.txt"_s, "datei", 0);
        f.addItem(f.src, dst, true);
        QCOMPARE(f.run(), 0);
        QVERIFY(QFile::remove(f.src + u"a.txt"_s));
        QVERIFY(QFile::link(u"b.txt"_s, f.src + u"a.txt"_s));

        FaultInjection::setHandler([](FaultInjection::Point point, const QString& path) {
            return point == FaultInjection::Point::ReplaceCopy && path.endsWith(u"/a.txt"_s) ? EACCES : 0;
        });
        QCOMPARE(f.run(), 2);
        QCOMPARE(f.problems().size(), 1);
        QVERIFY2(f.problems()[0].startsWith(u"Konnte nicht kopiert werden:\r\n"_s + f.src + u"a.txt"_s),
                 qPrintable(f.problems()[0]));

        FaultInjection::setHandler({});
        QCOMPARE(f.run(), 0);
        QCOMPARE(linkTarget(dst + u"a.txt"_s), u"b.txt"_s);
        const QStringList files = FaultRun::filesBelow(dst);
        QCOMPARE(files.size(), 2); // the link (dangling in the backup too) and the version of the file
        QVERIFY(isHistorizedCopyName(dst + files[0]) || isHistorizedCopyName(dst + files[1]));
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
        setTaskProperty(*f.ctx().job.table, u"DELDEST"_s, u"1"_s);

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
