#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "platform/MountTable.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/MediumInsertedPass.h"
#include "scheduler/ScheduleRowFields.h"
#include "store/JobItems.h"
#include "store/Recordset.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
const QString Stick = u"/media/anna/USBSTICK"_s;
const QString OtherStick = u"/media/anna/ANDERER"_s;

QByteArray mountInfo(const QStringList& mountPoints)
{
    QByteArray text = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    for (const QString& point : mountPoints)
        text += "2 1 8:17 / " + QFile::encodeName(point) + " rw - vfat /dev/sdb1 rw\n";
    return text;
}

struct Definition {
    int id = 0;
    int mode = 8;
    bool active = true;
    QString place = u"all"_s; // sOption1
    QString driveName;
    bool adjustPath = false;
    bool running = false;
};

void addDefinition(Recordset& table, const Definition& d, const QString& jobFile)
{
    table.addNew();
    table.setField(col::Id, d.id);
    table.setField(col::File, jobFile);
    table.setField(col::Modus, d.mode);
    table.setField(col::bActive, d.active);
    table.setField(col::sOption1, d.place);
    table.setField(col::DriveName, d.driveName);
    table.setField(col::AdjustPath, d.adjustPath);
    writeScheduleRow(table, {.running = d.running});
}

ScheduleRow rowOf(AppContext& ctx, int id)
{
    for (auto row = ctx.autoBackups->clone(); !row->eof(); row->moveNext())
        if (row->field(col::Id).toInt() == id)
            return readScheduleRow(*row);
    return {};
}

QStringList destinations(const Recordset& table)
{
    QStringList all;
    for (const JobItem& item : JobItems::readItems(table))
        all << item.backupTo;
    return all;
}

// The background instance as the pass sees it: what ran, how, and with which destinations.
struct Instance {
    struct Run {
        QString jobFile;
        bool opened = false;
        QStringList destinations; // of the opened job
    };
    QList<Run> runs;
    std::function<void()> duringRun = [] {};

    MediumPassHooks hooks(AppContext& ctx)
    {
        return {.runJob =
                    [this](const QString& job) {
                        runs.append({job, false, {}});
                        duringRun();
                    },
                .runOpenedJob =
                    [this, &ctx](const QString& job) {
                        runs.append({job, true, destinations(*ctx.job.table)});
                        duringRun();
                    }};
    }
    QStringList jobs() const
    {
        QStringList files;
        for (const Run& run : runs)
            files << run.jobFile;
        return files;
    }
};

struct Fixture {
    TestEnv env;
    AppContext& ctx = *env.ctx;
    QStringList mounted{Stick};
    Instance instance;

    Fixture()
    {
        locateAutoBackupFile(ctx);
        loadRecordset(ctx);
        ctx.mounts = [this] { return MountTable::fromText(mountInfo(mounted), QString()); };
    }
    QString jobOf(int id) const { return env.path(u"jobs/Auftrag "_s + QString::number(id) + u".qvb"_s); }
    void add(const Definition& d) { addDefinition(*ctx.autoBackups, d, jobOf(d.id)); }
    // A job file with two items, one of them on a medium that follows its label.
    void writeJob(int id)
    {
        QDir().mkpath(env.path(u"jobs"_s));
        loadBackupSet(ctx, QString(), true, true, QString());
        JobItems::addItem(*ctx.job.table, {.backupFrom = u"/home/anna/a/"_s, .backupTo = u"[USBSTICK]/Daten"_s});
        JobItems::addItem(*ctx.job.table, {.backupFrom = u"/home/anna/b/"_s, .backupTo = u"/media/anna/ALT/b"_s});
        QVERIFY(saveBackupSet(ctx, jobOf(id)));
        loadBackupSet(ctx, QString(), true, true, QString());
    }
};
} // namespace

class TestMediumInsertedPass : public QObject {
    Q_OBJECT

private slots:
    void definitionsFireByPlaceAndLabel();
    void adjustedJobRunsFromMemoryWithDestinationsOnTheMedium();
    void mediumDuringARunWaitsForItsEnd();
};

void TestMediumInsertedPass::definitionsFireByPlaceAndLabel()
{
    Fixture f;
    f.add({.id = 1});                                             // any medium anywhere
    f.add({.id = 2, .place = Stick, .driveName = u"usbStick"_s}); // label case ignored
    f.add({.id = 3, .place = OtherStick});                        // another place
    f.add({.id = 4, .driveName = u"Backup"_s});                   // another label
    f.add({.id = 5, .active = false});                            // switched off
    f.add({.id = 6, .mode = 3});                                  // another kind
    f.add({.id = 7, .running = true});                            // still running
    f.add({.id = 8, .place = Stick + u'/'});                      // the place written with a closing "/"
    MediumInsertedPass pass(f.ctx, f.instance.hooks(f.ctx));
    f.instance.duringRun = [&] {
        // The definition is marked as running while its job runs, and only that one.
        for (const int id : {1, 2, 3, 8})
            QCOMPARE(rowOf(f.ctx, id).running, f.jobOf(id) == f.instance.runs.last().jobFile);
        f.env.clock.advanceSecs(60);
    };
    pass.mediumInserted({Stick, u"USBSTICK"_s});

    QCOMPARE(f.instance.jobs(), (QStringList{f.jobOf(1), f.jobOf(2), f.jobOf(8)}));
    QVERIFY(!f.instance.runs.first().opened);
    // Started-at is the end of the run; the mark is gone.
    const ScheduleRow first = rowOf(f.ctx, 1);
    QVERIFY(!first.running);
    QCOMPARE(first.lastStartedAt, f.env.clock.now().addSecs(-120));
    QVERIFY(!rowOf(f.ctx, 5).lastStartedAt.isValid());
    QVERIFY(rowOf(f.ctx, 7).running);

    // A medium without a label starts only the definitions that want no label.
    f.instance.runs.clear();
    f.mounted << OtherStick;
    pass.mediumInserted({OtherStick, QString()});
    QCOMPARE(f.instance.jobs(), (QStringList{f.jobOf(1), f.jobOf(3)}));
}

void TestMediumInsertedPass::adjustedJobRunsFromMemoryWithDestinationsOnTheMedium()
{
    Fixture f;
    f.writeJob(1);
    f.add({.id = 1, .driveName = u"usbstick"_s, .adjustPath = true});
    f.add({.id = 2, .driveName = u"usbstick"_s, .adjustPath = true}); // its job file is missing
    f.add({.id = 3, .driveName = QString(), .adjustPath = true});     // no label: nothing to follow
    const QByteArray jobBefore = TestEnv::readFile(f.jobOf(1));
    f.env.ui.allowDefaultAnswers = true; // the missing job may be reported
    MediumInsertedPass pass(f.ctx, f.instance.hooks(f.ctx));
    pass.mediumInserted({Stick, u"USBSTICK"_s});

    QCOMPARE(f.instance.jobs(), (QStringList{f.jobOf(1), f.jobOf(2), f.jobOf(3)}));
    QVERIFY(f.instance.runs[0].opened);
    QCOMPARE(f.instance.runs[0].destinations, (QStringList{Stick + u"/Daten"_s, Stick + u"/b"_s}));
    QVERIFY(!f.instance.runs[1].opened);
    QVERIFY(!f.instance.runs[2].opened);
    // The job file is not saved with the medium's place.
    QCOMPARE(TestEnv::readFile(f.jobOf(1)), jobBefore);
    QVERIFY(!f.ctx.job.changed);
}

void TestMediumInsertedPass::mediumDuringARunWaitsForItsEnd()
{
    Fixture f;
    f.writeJob(1);
    f.add({.id = 1, .driveName = u"usbstick"_s, .adjustPath = true});
    f.add({.id = 2, .place = OtherStick});
    MediumInsertedPass pass(f.ctx, f.instance.hooks(f.ctx));

    // Another run holds the open job: nothing is opened until it ended.
    f.ctx.run.backupRunning = true;
    pass.mediumInserted({Stick, u"USBSTICK"_s});
    QVERIFY(f.instance.runs.isEmpty());
    QVERIFY(pass.hasPending());
    f.ctx.run.backupRunning = false;
    pass.runPending();
    QCOMPARE(f.instance.jobs(), QStringList{f.jobOf(1)});
    QVERIFY(!pass.hasPending());

    // A medium mounted while the pass's own run goes on follows that run.
    f.instance.runs.clear();
    f.mounted << OtherStick;
    bool inserted = false;
    f.instance.duringRun = [&] {
        if (std::exchange(inserted, true))
            return;
        pass.mediumInserted({OtherStick, QString()});
        QCOMPARE(f.instance.runs.size(), 1);
    };
    pass.mediumInserted({Stick, u"USBSTICK"_s});
    QCOMPARE(f.instance.jobs(), (QStringList{f.jobOf(1), f.jobOf(2)}));

    // A medium removed before its turn came starts nothing.
    f.instance.runs.clear();
    f.ctx.run.backupRunning = true;
    pass.mediumInserted({OtherStick, QString()});
    f.mounted.removeAll(OtherStick);
    f.ctx.run.backupRunning = false;
    pass.runPending();
    QVERIFY(f.instance.runs.isEmpty());
    QVERIFY(!pass.hasPending());
}

QTEST_GUILESS_MAIN(TestMediumInsertedPass)

#include "tst_mediuminsertedpass.moc"
