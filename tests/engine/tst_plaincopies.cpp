#include "RunFixture.h"
#include "engine/PlainCopyRemoval.h"
#include "store/EncryptionPassword.h"
#include "windows/PlainCopiesOffer.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace runfixture;

// An item switched from plain to encrypted copies: the plain copies are offered for removal, and go after the
// next run that ended without errors, each only once its encrypted copy is there.
class TestPlainCopies : public QObject {
    Q_OBJECT

    static JobItem item(Fixture& f, bool encrypted)
    {
        JobItem item;
        item.backupFrom = f.src;
        item.backupTo = f.dst;
        item.includeSubFolders = true;
        item.checked = true;
        item.preservePath = true;
        item.encrypted = encrypted;
        return item;
    }

    // The job holds only the item, as the editor leaves it.
    static void setOnlyItem(Fixture& f, const JobItem& item)
    {
        loadBackupSet(f.ctx(), QString(), true, true, QString());
        JobItems::addItem(f.table(), item);
    }

private slots:
    void plainCopiesGoAfterTheNextSuccessfulRun()
    {
        Fixture f;
        EncryptionPassword::store(f.ctx().registry, u"geheim"_s);
        setOnlyItem(f, item(f, false));
        QCOMPARE(f.run(), 0);
        // The copy of a file deleted at the source has no encrypted twin to come: it stays.
        f.env.writeFile(f.mirrored(u"Docs/gone.txt"_s).mid(f.env.path().size() + 1), "only copy");

        const JobItem encrypted = item(f, true);
        setOnlyItem(f, encrypted);
        // The editor asks once the item is switched; "No" keeps everything as it is.
        f.env.ui.queueAnswer(vb::No);
        offerPlainCopyRemoval(f.ctx(), encrypted);
        QCOMPARE(f.env.ui.boxes.size(), 1);
        QVERIFY(!PlainCopyRemoval::requested(f.ctx(), encrypted));
        f.env.ui.queueAnswer(vb::Yes);
        offerPlainCopyRemoval(f.ctx(), encrypted);
        QVERIFY(f.env.ui.boxes.constLast().text.contains(u"unverschlüsselte"_s));
        QVERIFY(PlainCopyRemoval::requested(f.ctx(), encrypted));

        QCOMPARE(f.run(), 0);
        QCOMPARE(filesBelow(f.mirrored(QString())),
                 (QStringList{u"Docs/Deep/c.dat.zip"_s, u"Docs/b.txt.zip"_s, u"Docs/gone.txt"_s, u"a.txt.zip"_s}));
        QVERIFY(!PlainCopyRemoval::requested(f.ctx(), encrypted));
        // Nothing is left to offer but the copy without a twin; a folder without plain copies asks nothing.
        QVERIFY(QFile::remove(f.mirrored(u"Docs/gone.txt"_s)));
        offerPlainCopyRemoval(f.ctx(), encrypted);
        QCOMPARE(f.env.ui.boxes.size(), 2);
    }

    // Another source's plain copy of the same name in a shared folder is not this item's copy: it stays.
    void aPlainCopyOfAnotherSourceStays()
    {
        Fixture f;
        EncryptionPassword::store(f.ctx().registry, u"geheim"_s);
        setOnlyItem(f, item(f, false));
        QCOMPARE(f.run(), 0);
        const QString foreign = f.mirrored(u"a.txt"_s);
        f.env.writeFile(foreign.mid(f.env.path().size() + 1), "another source's a.txt");
        const JobItem encrypted = item(f, true);
        setOnlyItem(f, encrypted);
        PlainCopyRemoval::request(f.ctx(), encrypted);

        QCOMPARE(f.run(), 0);
        QCOMPARE(TestEnv::readFile(foreign), QByteArray("another source's a.txt"));
        QVERIFY(QFile::exists(foreign + u".zip"_s));
        QVERIFY(!QFile::exists(f.mirrored(u"Docs/b.txt"_s)));
    }

    void aRunWithErrorsKeepsThePlainCopies()
    {
        Fixture f;
        EncryptionPassword::store(f.ctx().registry, u"geheim"_s);
        setOnlyItem(f, item(f, false));
        QCOMPARE(f.run(), 0);
        const JobItem encrypted = item(f, true);
        setOnlyItem(f, encrypted);
        PlainCopyRemoval::request(f.ctx(), encrypted);
        // The encrypted copy of one file cannot be made: its place is taken by a folder.
        QVERIFY(QDir().mkpath(f.mirrored(u"Docs/b.txt.zip"_s)));

        QVERIFY(f.run() != 0);
        QVERIFY(QFile::exists(f.mirrored(u"a.txt"_s)));
        QVERIFY(QFile::exists(f.mirrored(u"Docs/b.txt"_s)));
        QVERIFY(PlainCopyRemoval::requested(f.ctx(), encrypted));
    }
};

QTEST_GUILESS_MAIN(TestPlainCopies)
#include "tst_plaincopies.moc"
