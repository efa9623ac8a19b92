#include "RunFixture.h"
#include "engine/VolumeLabel.h"
#include "platform/MountTable.h"

using namespace runfixture;

namespace {
// Two sticks (one named "Backup", one "USB-STICK") and a second "usb-stick" mounted later, each a folder of
// the test with a device file and its udev label link.
struct Media {
    QString stick;
    QString secondStick;
    QString backupDisk;
    QString labels;
    QByteArray mountInfo;

    explicit Media(const TestEnv& env) : labels(env.path(u"by-label"_s))
    {
        QDir().mkpath(labels);
        const auto medium = [&](const QString& name, const QString& label, int n) {
            const QString device = env.writeFile(u"dev/"_s + name, {});
            QFile::link(device, labels + u'/' + label);
            const QString mountPoint = env.path(u"media/"_s + name);
            QDir().mkpath(mountPoint);
            mountInfo += QByteArray::number(40 + n) + " 1 8:" + QByteArray::number(n) + " / " +
                         QFile::encodeName(mountPoint) + " rw - vfat " + QFile::encodeName(device) + " rw\n";
            return mountPoint;
        };
        stick = medium(u"sdb1"_s, u"USB-STICK"_s, 1);
        backupDisk = medium(u"sdc1"_s, u"Backup"_s, 2);
        secondStick = medium(u"sdd1"_s, u"usb-stick"_s, 3);
    }
    MountTable table() const { return MountTable::fromText(mountInfo, labels); }
};
} // namespace

class TestVolumeLabel : public QObject {
    Q_OBJECT
private slots:
    void resolution_data();
    void resolution();
    void aRunFollowsTheMediumByItsLabel();
    void aRunWithoutTheMediumWritesNothing();
};

void TestVolumeLabel::resolution_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("expected"); // "MEDIUM/..." for the stick's mount point; "" for unchanged
    QTest::addRow("label and folder") << u"[USB-STICK]/Daten"_s << u"STICK/Daten"_s;
    QTest::addRow("case ignored") << u"[backup]/Daten/"_s << u"BACKUP/Daten/"_s;
    QTest::addRow("label alone") << u"[Backup]"_s << u"BACKUP/"_s;
    QTest::addRow("no such medium") << u"[NOWHERE]/Daten"_s << QString();
    QTest::addRow("remote backup area") << u"[Remote Backup]/Daten"_s << QString();
    QTest::addRow("empty label") << u"[]/Daten"_s << QString();
    QTest::addRow("no closing bracket") << u"[USB-STICK/Daten"_s << QString();
    QTest::addRow("a plain path") << u"/srv/backup"_s << QString();
}

// "[LABEL]/path" becomes the path on the medium that carries the label; the first in mount order wins when
// two carry it (case ignored), and the other is named.
void TestVolumeLabel::resolution()
{
    QFETCH(QString, destination);
    QFETCH(QString, expected);
    TestEnv env;
    const Media media(env);
    const LabelledDestination result = resolveVolumeLabel(destination, media.table());
    QString want = expected;
    want.replace(u"STICK/"_s, media.stick + u'/').replace(u"BACKUP/"_s, media.backupDisk + u'/');
    if (want.isEmpty())
        want = destination;
    QCOMPARE(result.destination, want);
    QCOMPARE(result.otherCarriers,
             destination.startsWith(u"[USB-STICK]"_s) ? QStringList{media.secondStick} : QStringList{});
}

void TestVolumeLabel::aRunFollowsTheMediumByItsLabel()
{
    Fixture f;
    const Media media(f.env);
    f.ctx().mounts = [&media] { return media.table(); };
    f.ctx().media = MediaPlaces({{f.env.path(u"media"_s), 1}}, {});
    f.addItem(f.src, u"[backup]/Sicherung"_s, true, false, false);

    QCOMPARE(f.run(), 0);
    QCOMPARE(filesBelow(media.backupDisk),
             (QStringList{u"Sicherung/Docs/Deep/c.dat"_s, u"Sicherung/Docs/b.txt"_s, u"Sicherung/a.txt"_s}));
    QCOMPARE(f.problems(), QStringList());
}

// Nothing is written relative to the working folder nor into another medium's folder, and the user is told.
void TestVolumeLabel::aRunWithoutTheMediumWritesNothing()
{
    Fixture f;
    const Media media(f.env);
    f.ctx().mounts = [] { return MountTable::fromText({}, {}); };
    f.ctx().media = MediaPlaces({{f.env.path(u"media"_s), 1}}, {});
    f.addItem(f.src, u"[Backup]/Sicherung"_s, true, false, false);

    QCOMPARE(f.run(), 1);
    QCOMPARE(filesBelow(f.env.path(u"media"_s)), QStringList());
    QVERIFY(!QFileInfo::exists(u"[Backup]"_s));
    QVERIFY2(f.problems().join(u'\n').contains(u"[Backup]"_s), qPrintable(f.problems().join(u'\n')));
}

QTEST_GUILESS_MAIN(TestVolumeLabel)
#include "tst_volumelabel.moc"
