/*
 * Checks the mount table and the media-place rules: parsing of kernel mountinfo text with escapes,
 * varying optional fields and a bad line, whether a folder is a mount point, volume labels found
 * through a folder of by-label links, the medium root of a path, and the mount points an fstab
 * names. For each test, init builds a fresh temporary folder with empty device files and links to
 * them. table() then feeds in the sample with DEV turned into that folder's dev path, so mount
 * sources name files the links reach.
 */
#include "platform/MediaPlaces.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A mountinfo sample: blanks and backslashes escaped as the kernel writes them, optional fields of different
// counts, a network share, a line that does not parse, and the same mount point mounted twice.
// DEV is replaced by a folder of fake device files.
const QByteArray sample = R"(22 1 8:1 / / rw,relatime shared:1 - ext4 DEV/sda1 rw
30 22 0:5 / /proc rw,nosuid - proc proc rw
45 22 8:17 / /media/anna/USB\040STICK rw,nosuid,nodev shared:30 - vfat DEV/sdb1 rw,uid=1000
46 22 8:33 / /run/media/bob/Back\134up rw - exfat DEV/sdc1 rw
47 22 0:50 / /mnt/nas rw - cifs //server/share rw
this line is not a mount
48 22 8:49 / /mnt/two\040words rw master:1 shared:2 - ext4 DEV/sdd1 rw
49 22 8:65 / /mnt/two\040words rw - ext4 DEV/sde1 rw
)";
} // namespace

class TestMountTable : public QObject {
    Q_OBJECT

private slots:
    void init();

    void fstabNamesItsMountPoints();
    void mediaRoot_data();
    void mediaRoot();
    void parsesEscapedFields();
    void isMountPoint_data();
    void isMountPoint();
    void labelsFromLinks();
    void readsFileAndSurvivesMissingOne();

private:
    MountTable table() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMountTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir root(m_dir->path());
    QVERIFY(root.mkpath(u"dev"_s) && root.mkpath(u"by-label"_s));
    // Empty files at the paths the sample names as sources, so the by-label links below have real
    // targets.
    for (const QString& device : {u"sda1"_s, u"sdb1"_s, u"sdc1"_s, u"sdd1"_s, u"sde1"_s}) {
        QFile file(root.filePath(u"dev/"_s + device));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // udev's names: unsafe bytes as \xHH; links absolute or relative.
    QVERIFY(QFile::link(root.filePath(u"dev/sdb1"_s), root.filePath(u"by-label/USB\\x20STICK"_s)));
    // A relative target is read from the link's own folder, by-label, and so reaches dev/sdc1.
    QVERIFY(QFile::link(u"../dev/sdc1"_s, root.filePath(u"by-label/Backup"_s)));
    // sdd1 is mounted and then hidden by sde1 at the same place.
    QVERIFY(QFile::link(root.filePath(u"dev/sdd1"_s), root.filePath(u"by-label/Hidden"_s)));
    // dev/gone is never made, so this link dangles.
    QVERIFY(QFile::link(root.filePath(u"dev/gone"_s), root.filePath(u"by-label/Dangling"_s)));
}

MountTable TestMountTable::table() const
{
    QByteArray text = sample;
    // Every DEV becomes the encoded path of the dev folder; the by-label folder goes in as the
    // second argument.
    text.replace("DEV", QFile::encodeName(m_dir->path() + u"/dev"_s));
    return MountTable::fromText(text, m_dir->path() + u"/by-label"_s);
}

void TestMountTable::fstabNamesItsMountPoints()
{
    const QByteArray fstab = "# <file system> <mount point> <type>\n"
                             "UUID=1 / ext4 defaults 0 1\n"
                             "UUID=2 none swap sw 0 0\n"
                             "\tLABEL=Daten   /mnt/Meine\\040Daten  ext4 nofail 0 2\n"
                             "nas:/share /srv/nas/ nfs noauto 0 0\n"
                             "broken-line\n";
    // Only these two come back: the comment line, the root, swap's none and the one-field line are
    // left out, \040 turns into a blank, the leading tab is skipped and /srv/nas/ loses its
    // trailing slash.
    QCOMPARE(MediaPlaces::fstabMountPoints(fstab), (QStringList{u"/mnt/Meine Daten"_s, u"/srv/nas"_s}));
    // A path at or below an fstab mount point belongs to that disk, the deepest place first.
    const MediaPlaces places(MediaPlaces::standardPrefixes(), {u"/srv/nas/"_s, u"/srv/nas/fotos"_s});
    QCOMPARE(places.rootOf(u"/srv/nas/fotos/2024/a.jpg"_s), u"/srv/nas/fotos"_s);
    // Sharing the first characters is not enough: /srv/nasx is not below /srv/nas.
    QCOMPARE(places.rootOf(u"/srv/nasx/a"_s), QString());
    // This path is not in the given list, but /media is among the standard prefixes.
    QCOMPARE(places.rootOf(u"/media/anna/STICK/x"_s), u"/media/anna/STICK"_s);
}

void TestMountTable::mediaRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addRow("below a stick") << u"/media/anna/USB STICK/Daten/a.txt"_s << u"/media/anna/USB STICK"_s;
    QTest::addRow("the stick itself, trailing slash") << u"/media/anna/STICK/"_s << u"/media/anna/STICK"_s;
    // Below /media and /run/media the medium is the folder under the user's one; with no such
    // folder the answer is the root.
    QTest::addRow("user folder only") << u"/media/anna"_s << u"/"_s;
    QTest::addRow("run media") << u"/run/media/bob/Disk/x/y"_s << u"/run/media/bob/Disk"_s;
    QTest::addRow("run media user only") << u"/run/media/bob/"_s << u"/"_s;
    QTest::addRow("mnt") << u"/mnt/nas/share/file"_s << u"/mnt/nas"_s;
    // Below /mnt one level is enough: its child is the medium.
    QTest::addRow("mnt alone") << u"/mnt"_s << u"/"_s;
    QTest::addRow("home") << u"/home/anna/Daten/"_s << u"/"_s;
    // The path resolves to /etc/x, which is on no medium.
    QTest::addRow("dot-dot leaves the medium") << u"/media/anna/STICK/../../../etc/x"_s << u"/"_s;
    QTest::addRow("double slashes") << u"//mnt//nas//x"_s << u"/mnt/nas"_s;
    QTest::addRow("look-alike folder") << u"/mediaX/anna/STICK/a"_s << u"/"_s;
    QTest::addRow("relative") << u"media/anna/STICK"_s << u"/"_s;
    QTest::addRow("empty") << QString() << u"/"_s;
}

void TestMountTable::mediaRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QCOMPARE(MountTable::mediaRoot(path), root);
}

void TestMountTable::parsesEscapedFields()
{
    const MountTable mounts = table();
    QStringList points;
    for (const MountTable::Mount& mount : mounts.mounts())
        points << mount.mountPoint;
    // The file's order is kept, the line that does not parse is dropped, both mounts at /mnt/two
    // words stay, \040 becomes a blank and \134 a backslash.
    QCOMPARE(points, (QStringList{u"/"_s, u"/proc"_s, u"/media/anna/USB STICK"_s, u"/run/media/bob/Back\\up"_s,
                                  u"/mnt/nas"_s, u"/mnt/two words"_s, u"/mnt/two words"_s}));
    // Type and source are read after the lone dash, however many optional fields come before it:
    // none here, one or two in other lines.
    QCOMPARE(mounts.mounts()[2].fsType, u"vfat"_s);
    QCOMPARE(mounts.mounts()[4].source, u"//server/share"_s);
    QCOMPARE(mounts.mounts()[4].fsType, u"cifs"_s);
}

void TestMountTable::isMountPoint_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("mounted");
    QTest::addRow("root") << u"/"_s << true;
    QTest::addRow("escaped blank") << u"/media/anna/USB STICK"_s << true;
    QTest::addRow("trailing slash") << u"/media/anna/USB STICK/"_s << true;
    QTest::addRow("escaped backslash") << u"/run/media/bob/Back\\up"_s << true;
    QTest::addRow("folder on the stick") << u"/media/anna/USB STICK/Daten"_s << false;
    QTest::addRow("unplugged stick's folder") << u"/media/anna/OTHER"_s << false;
    QTest::addRow("parent of a mount") << u"/media/anna"_s << false;
    QTest::addRow("network share") << u"/mnt/nas"_s << true;
    // An empty path is no mount point, while / is.
    QTest::addRow("empty") << QString() << false;
}

void TestMountTable::isMountPoint()
{
    QFETCH(QString, dir);
    QFETCH(bool, mounted);
    QCOMPARE(table().isMountPoint(dir), mounted);
}

void TestMountTable::labelsFromLinks()
{
    const MountTable mounts = table();
    // The link name's \x20 reads as a blank; the link leads to sdb1, the source of this mount.
    QCOMPARE(mounts.label(u"/media/anna/USB STICK"_s), u"USB STICK"_s);
    QCOMPARE(mounts.label(u"/media/anna/USB STICK/"_s), u"USB STICK"_s);
    QCOMPARE(mounts.label(u"/run/media/bob/Back\\up"_s), u"Backup"_s);   // relative link
    QCOMPARE(mounts.label(u"/mnt/nas"_s), QString());                    // a share has no device
    QCOMPARE(mounts.label(u"/media/anna/USB STICK/Daten"_s), QString()); // not a mount point
    // The later mount hides the earlier one at the same place: its device has no label.
    QCOMPARE(mounts.label(u"/mnt/two words"_s), QString());

    QCOMPARE(mounts.mountPointOfLabel(u"USB STICK"_s), u"/media/anna/USB STICK"_s);
    QCOMPARE(mounts.mountPointOfLabel(u"Backup"_s), u"/run/media/bob/Back\\up"_s);
    // Labels match only with the same case.
    QCOMPARE(mounts.mountPointOfLabel(u"usb stick"_s), QString());
    // The link's target was never made, so no mount has it as source.
    QCOMPARE(mounts.mountPointOfLabel(u"Dangling"_s), QString());
    QCOMPARE(mounts.mountPointOfLabel(QString()), QString());
}

void TestMountTable::readsFileAndSurvivesMissingOne()
{
    const QString path = m_dir->filePath(u"mountinfo"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sample);
    file.close();
    // Read from a file, the sample as written, with DEV left in, still gives seven mounts; the
    // line that does not parse is not counted.
    QCOMPARE(MountTable(path, m_dir->filePath(u"by-label"_s)).mounts().size(), 7);

    // Neither the file nor the label folder exists: the table is just empty, and queries on it
    // answer false or empty.
    const MountTable missing(m_dir->filePath(u"no-such-file"_s), m_dir->filePath(u"no-such-folder"_s));
    QVERIFY(missing.mounts().isEmpty());
    QVERIFY(!missing.isMountPoint(u"/"_s));
    QCOMPARE(missing.label(u"/"_s), QString());

    // This process's own table always holds the root.
    QVERIFY(MountTable().isMountPoint(u"/"_s));
}

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"
