/*
 * Exercises the item editor's rules directly on an in-memory job table, with no window involved.
 * Each test builds a Recordset through the `job` helper, which holds items 1 and 2 plus raw
 * exclusion rows. The tests then call the ItemExclusionRows, DestinationChange, ItemEditorPaths
 * and SourceFolderListing functions and compare the rows, lists or strings they produce.
 * Table-driven cases use the QtTest pairing of a `_data` slot with QFETCH. Only the folder listing
 * touches the file system, inside TestEnv's throwaway folder.
 */
#include "TestEnv.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "util/QvError.h"
#include "windows/DestinationChange.h"
#include "windows/ItemEditorPaths.h"
#include "windows/ItemExclusionRows.h"
#include "windows/SourceFolderListing.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// The item editor's rules without its window: exclusion rows, tick rules, destination change, path rules and
// the folder listing of the tree.
class tst_itemeditorrules : public QObject {
    Q_OBJECT

private:
    // A job with items 1 and 2 and the given exclusion rows (row id, key).
    static std::unique_ptr<Recordset> job(const QList<std::pair<qint32, QString>>& rows = {})
    {
        // Both items share source and destination, so only their ids, 1 and 2 as the later
        // comparisons expect, tell them apart.
        auto table = std::make_unique<Recordset>();
        JobItems::appendJobColumns(*table);
        JobItems::addItem(*table, {.backupFrom = u"/daten"_s, .backupTo = u"/ziel/"_s});
        JobItems::addItem(*table, {.backupFrom = u"/daten"_s, .backupTo = u"/ziel/"_s});
        // An exclusion row keeps its owner's row id in IdBackup and its key in BackupFrom. The
        // data puts item 1's rows under -101 and item 2's under -102, which is where rowsOf finds
        // them.
        for (const auto& [rowId, key] : rows) {
            table->addNew();
            table->setField(JobColumn::IdBackup, rowId);
            table->setField(JobColumn::BackupFrom, key);
        }
        // The cursor goes back to the first row so that each test starts from a known position.
        table->moveFirst();
        return table;
    }

    // Returns an item's exclusion keys in table order, so the comparisons check order as well as
    // contents.
    static QStringList rowsOf(const Recordset& table, qint32 item)
    {
        return JobItems::exclusionRows(table, JobItems::itemExclusionRowId(item));
    }

private slots:
    void exclusionRowProcedures()
    {
        auto table = job({{-101, u"*Fotos/2019"_s},
                          {-101, u"*Fotos/2019/a.jpg"_s},
                          {-101, u"*Fotos/20190"_s},
                          {-102, u"*Fotos/2019/b.jpg"_s}});
        // The cursor is parked on the last row so the test can later prove that the procedures put
        // it back where the caller left it.
        table->moveLast();
        const qint32 position = table->absolutePosition();

        ItemExclusionRows::addItemExclusion(*table, u"*Musik"_s, 1);
        ItemExclusionRows::addItemExclusion(*table, u"*Musik"_s, 1); // already there: no second row
        QCOMPARE(rowsOf(*table, 1),
                 QStringList({u"*Fotos/2019"_s, u"*Fotos/2019/a.jpg"_s, u"*Fotos/20190"_s, u"*Musik"_s}));

        // Below the key means below it as a folder: "*Fotos/20190" is a sibling, not a child.
        ItemExclusionRows::removeItemExclusionBelow(*table, u"*Fotos/2019"_s, 1);
        // Only keys that begin with "*Fotos/2019/" count as below. "a.jpg" goes, while
        // "*Fotos/20190" and the key itself stay.
        QCOMPARE(rowsOf(*table, 1), QStringList({u"*Fotos/2019"_s, u"*Fotos/20190"_s, u"*Musik"_s}));
        // Removing the exact key takes that one row and leaves the rest.
        ItemExclusionRows::removeItemExclusion(*table, u"*Fotos/2019"_s, 1);
        QCOMPARE(rowsOf(*table, 1), QStringList({u"*Fotos/20190"_s, u"*Musik"_s}));
        // A key with no row removes nothing and does not throw.
        ItemExclusionRows::removeItemExclusion(*table, u"*Fehlt"_s, 1);
        QCOMPARE(rowsOf(*table, 1).size(), 2);

        // The other item's rows and the caller's cursor stay as they were.
        QCOMPARE(rowsOf(*table, 2), QStringList({u"*Fotos/2019/b.jpg"_s}));
        QCOMPARE(table->absolutePosition(), position);
    }

    void removeTakesOnlyTheFirstOfTwinRows()
    {
        // Two identical rows for one item model a duplicated exclusion.
        auto table = job({{-101, u"*Fotos"_s}, {-101, u"*Fotos"_s}});
        ItemExclusionRows::removeItemExclusion(*table, u"*Fotos"_s, 1);
        QCOMPARE(rowsOf(*table, 1), QStringList({u"*Fotos"_s}));
    }

    // Ancestors are listed nearest first, dropping one "/" segment per step. A top-level key has
    // none.
    void ancestorKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("ancestors");
        QTest::addRow("root level") << u"*Fotos"_s << QStringList();
        QTest::addRow("two levels") << u"*Fotos/2019"_s << QStringList({u"*Fotos"_s});
        QTest::addRow("file deep down") << u"*a/b/c.txt"_s << QStringList({u"*a/b"_s, u"*a"_s});
    }

    void ancestorKeys()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, ancestors);
        QCOMPARE(ItemExclusionRows::ancestorKeys(key), ancestors);
    }

    void tickingBringsAncestorsBackAndKeepsUntickedNeighboursOut()
    {
        // Fotos was unticked; below it Fotos/2019 is ticked again, and inside 2019 the folder a.
        auto table = job({{-101, u"*Fotos"_s}, {-101, u"*Fotos/2019/a/x.jpg"_s}, {-101, u"*Musik"_s}});
        // The ticked node's ancestors "*Fotos" and its row below, "*Fotos/2019/a/x.jpg", leave the
        // exclusions. Each passed neighbour becomes an exclusion, and "*Musik", already present,
        // ends up as a single row.
        ItemExclusionRows::nodeTicked(*table, u"*Fotos/2019/a"_s,
                                      {u"*Fotos/2019/b"_s, u"*Fotos/2018"_s, u"*Fotos/liesmich.txt"_s, u"*Musik"_s}, 1);
        QStringList rows = rowsOf(*table, 1);
        // The rows are sorted because the order nodeTicked writes them in is not part of the rule.
        rows.sort();
        QCOMPARE(rows, QStringList({u"*Fotos/2018"_s, u"*Fotos/2019/b"_s, u"*Fotos/liesmich.txt"_s, u"*Musik"_s}));
    }

    void destinationChange()
    {
        auto table = job();
        JobItems::addItem(*table, {.backupFrom = u"/c"_s, .backupTo = u"/ZIEL/"_s});
        JobItems::addItem(*table, {.backupFrom = u"/d"_s, .backupTo = u"/anders/"_s});
        table->addNew(); // the properties row never counts
        table->setField(JobColumn::IdBackup, JobItems::PropertiesRowId);
        table->setField(JobColumn::BackupTo, u"/ziel/"_s);

        // Item 3's "/ZIEL/" matches "/ziel/", so the match ignores case. Item 1 is the one being
        // edited and is left out, as are item 4 and the properties row.
        const QList<qint32> others = DestinationChange::otherItemsWithDestination(*table, u"/ziel/"_s, 1);
        QCOMPARE(others, QList<qint32>({2, 3}));
        // retarget rewrites only the listed ids.
        DestinationChange::retarget(*table, others, u"/neu/"_s);
        QStringList destinations;
        for (const JobItem& item : JobItems::readItems(*table))
            destinations << item.backupTo;
        // Four destinations for five rows: readItems leaves out the properties row.
        QCOMPARE(destinations, QStringList({u"/ziel/"_s, u"/neu/"_s, u"/neu/"_s, u"/anders/"_s}));
    }

    // A wildcard in the last segment is cut back to its folder, and at the root that gives "/". A
    // "*" in an earlier segment leaves the path untouched.
    void sourceFolder_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("folder");
        QTest::addRow("folder") << u"/home/a/Daten"_s << u"/home/a/Daten"_s;
        QTest::addRow("pattern") << u"/home/a/Daten/*.doc"_s << u"/home/a/Daten"_s;
        QTest::addRow("question mark") << u"/home/a/Daten/bild?.jpg"_s << u"/home/a/Daten"_s;
        QTest::addRow("pattern at the root") << u"/*.txt"_s << u"/"_s;
        QTest::addRow("pattern in a folder name only") << u"/home/a*/Daten"_s << u"/home/a*/Daten"_s;
    }

    void sourceFolder()
    {
        QFETCH(QString, source);
        QFETCH(QString, folder);
        QCOMPARE(ItemEditorPaths::sourceFolder(source), folder);
    }

    // A bracketed remote name (in any case), a tape path or a disc path turns off both versions
    // and checking. Special source 3 turns off versions only. A bracketed variable or drive name
    // turns off checking only. An unclosed "[" counts as an ordinary folder.
    void destinationKinds_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("specialSource");
        QTest::addColumn<bool>("versions");
        QTest::addColumn<bool>("checked");
        QTest::addRow("folder") << u"/media/stick/Backup/"_s << 0 << true << true;
        QTest::addRow("folder, special source") << u"/media/stick/Backup/"_s << 3 << false << true;
        QTest::addRow("remote area") << u"[Remote Backup]"_s << 0 << false << false;
        QTest::addRow("remote sub-folder") << u"[remote backup]/Daten"_s << 0 << false << false;
        QTest::addRow("tape") << u"\\\\.\\Tape0"_s << 0 << false << false;
        QTest::addRow("disc") << u"/dev/sr0/Backup"_s << 0 << false << false;
        QTest::addRow("variable") << u"/backup/[dddd]/"_s << 0 << true << false;
        QTest::addRow("drive name") << u"[Sicherung]/Backup"_s << 0 << true << false;
        QTest::addRow("bracket without end") << u"/backup/[alt"_s << 0 << true << true;
    }

    void destinationKinds()
    {
        QFETCH(QString, destination);
        QFETCH(int, specialSource);
        QFETCH(bool, versions);
        QFETCH(bool, checked);
        // The int column is cast back to the SpecialSource enum.
        QCOMPARE(ItemEditorPaths::canKeepVersions(destination, SpecialSource(specialSource)), versions);
        QCOMPARE(ItemEditorPaths::destinationIsChecked(destination), checked);
    }

    // None and the undefined value 5 give no text. Otherwise the kind's label is joined to the
    // given name with "- ", and a kind with no name gives its label alone.
    void specialSourceTexts()
    {
        TestEnv env;
        QCOMPARE(ItemEditorPaths::specialSourceText(*env.ctx, SpecialSource::None, {}), std::nullopt);
        QCOMPARE(*ItemEditorPaths::specialSourceText(*env.ctx, SpecialSource::OutlookExpress, u"Haupt"_s),
                 u"Outlook Express - Haupt"_s);
        QCOMPARE(*ItemEditorPaths::specialSourceText(*env.ctx, SpecialSource::Outlook, u"Büro"_s),
                 u"Outlook  - Büro"_s);
        QCOMPARE(*ItemEditorPaths::specialSourceText(*env.ctx, SpecialSource::InternetExplorerFavourites, {}),
                 u"Internet Explorer Favoriten"_s);
        QCOMPARE(ItemEditorPaths::specialSourceText(*env.ctx, SpecialSource(5), {}), std::nullopt);
    }

    void folderListing()
    {
        TestEnv env;
        // Mixed-case names and a dot file show that files are sorted without regard to case and
        // that hidden files are kept.
        env.writeFile(u"src/beta.txt"_s, "b");
        env.writeFile(u"src/Alpha.txt"_s, "a");
        env.writeFile(u"src/.versteckt"_s, "h");
        env.writeFile(u"src/zeta/x"_s, "x");
        env.writeFile(u"src/Gamma/y"_s, "y");
        // The link points at a real folder yet appears in neither list, so links are left out.
        QVERIFY(QFile::link(env.path(u"src/zeta"_s), env.path(u"src/link"_s)));
        const SourceFolderListing listing = SourceFolderListing::read(env.path(u"src"_s));
        QCOMPARE(listing.folders, QStringList({u"Gamma"_s, u"zeta"_s}));
        QCOMPARE(listing.files, QStringList({u".versteckt"_s, u"Alpha.txt"_s, u"beta.txt"_s}));

        // A missing folder throws a QvError with NotFound and a description instead of returning
        // an empty listing.
        try {
            SourceFolderListing::read(env.path(u"fehlt"_s));
            QFAIL("a missing folder must throw");
        } catch (const QvError& error) {
            QCOMPARE(error.number(), QvErr::NotFound);
            QVERIFY(!error.description().isEmpty());
        }
    }
};

// QTEST_GUILESS_MAIN is enough because no test here creates a widget.
QTEST_GUILESS_MAIN(tst_itemeditorrules)
#include "tst_itemeditorrules.moc"
