// Which destinations may follow their medium by its label, and setting that label: the kind of medium behind a
// mount (from a fake /sys/class/block), the label limits of file systems, the refused label.
#include "FakeMedia.h"
#include "engine/DriveLabelOffer.h"
#include "store/Setting.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Every slot builds its own TestEnv and FakeMedia, so no labels or settings carry over between
// cases; only withoutUDisks2NothingIsSet changes the process environment, and as the last declared
// slot QtTest runs it after the others.
class TestDriveLabelOffer : public QObject {
    Q_OBJECT

private slots:
    void offeredOnlyForLocalDisks_data();
    void offeredOnlyForLocalDisks();
    void notOfferedOnceTheUserSaidSo();
    void labelLimits();
    void labelIsSetAndReadBack_data();
    void labelIsSetAndReadBack();
    void withoutUDisks2NothingIsSet();
};

void TestDriveLabelOffer::offeredOnlyForLocalDisks_data()
{
    QTest::addColumn<QString>("folder");  // below the test's directory
    // The expected pathBelow is what follows the mount point: stick/Backup/Tag on the stick's
    // mount gives Backup/Tag, and the mount folder itself gives an empty string.
    QTest::addColumn<QString>("below");   // the path below the mount point; "-" when not offered
    QTest::addColumn<int>("labelLength"); // the label limit of the file system
    QTest::addRow("removable stick") << u"stick/Backup/Tag"_s << u"Backup/Tag"_s << 11;
    QTest::addRow("stick itself") << u"stick"_s << u""_s << 11;
    QTest::addRow("fixed disk") << u"disk/x"_s << u"x"_s << 16;
    // Memory, network and optical media, and a folder outside the fake mounts, get no offer, so
    // their label length is never compared.
    QTest::addRow("memory file system") << u"ram/x"_s << u"-"_s << 0;
    QTest::addRow("network share") << u"share/x"_s << u"-"_s << 0;
    QTest::addRow("optical disc") << u"disc/x"_s << u"-"_s << 0;
    QTest::addRow("system's root file system") << u"elsewhere"_s << u"-"_s << 0;
}

void TestDriveLabelOffer::offeredOnlyForLocalDisks()
{
    QFETCH(QString, folder);
    QFETCH(QString, below);
    QFETCH(int, labelLength);
    TestEnv env;
    FakeMedia media(env);
    // Only the stick's partition gets a label, so the fixed disk's offer carries an empty label.
    media.writer->labels[u"/dev/sdz1"_s] = u"STICK"_s;
    QDir().mkpath(env.path(folder));

    const std::optional<DriveLabelOffer> offer = driveLabelOffer(*env.ctx, env.path(folder));
    QCOMPARE(offer.has_value(), below != u"-"_s);
    if (!offer)
        return;
    QCOMPARE(offer->pathBelow, below);
    QCOMPARE(offer->limit.length, labelLength);
    const bool onStick = folder.startsWith(u"stick"_s);
    QCOMPARE(offer->mountPoint, media.folder(onStick ? u"stick"_s : u"disk"_s));
    QCOMPARE(offer->device, onStick ? u"/dev/sdz1"_s : u"/dev/sdy"_s);
    QCOMPARE(offer->label, onStick ? u"STICK"_s : QString());
    // labelledDestination puts the label in brackets before pathBelow: BACKUP with Backup/Tag
    // gives [BACKUP]/Backup/Tag, and on the stick itself just [BACKUP]/.
    QCOMPARE(labelledDestination(u"BACKUP"_s, *offer), u"[BACKUP]/"_s + below);
}

void TestDriveLabelOffer::notOfferedOnceTheUserSaidSo()
{
    TestEnv env;
    FakeMedia media(env);
    // With DriveNameChange switched on, even the removable stick gets no offer.
    env.ctx->settings.setOn(Setting::DriveNameChange, true);
    QVERIFY(!driveLabelOffer(*env.ctx, media.folder(u"stick"_s)));
    // Stored where the hidden questions are, under its own name.
    QCOMPARE(env.ctx->registry.dwordValue(RegRoot::CurrentUser, RegKeys::HidingMessages, u"drivenamechange"_s), 1);
}

void TestDriveLabelOffer::labelLimits()
{
    struct Case {
        QString fsType;
        QString fits;
        QString tooLong;
    };
    // fits counts bytes for vfat and ext4 but characters for exfat and ntfs3: ÄÖÜABCDEFGH takes
    // more than 11 bytes yet fits exFAT, and 128 copies of ä fit NTFS while 129 ASCII letters do
    // not.
    const QList<Case> cases = {
        {u"vfat"_s, u"ABCDEFGHIJK"_s, u"ABCDEFGHIJÄ"_s},            // 11 bytes: "Ä" takes two
        {u"exfat"_s, u"ÄÖÜABCDEFGH"_s, u"ABCDEFGHIJKL"_s},          // 11 characters
        {u"ext4"_s, u"Sicherung-2024-A"_s, u"Sicherung-2024-AB"_s}, // 16 bytes
        {u"ntfs3"_s, QString(128, u'ä'), QString(129, u'a')},       // 128 characters
        {u"f2fs"_s, u"ABCDEFGHIJK"_s, u"ABCDEFGHIJKL"_s},           // unknown: 11
    };
    for (const Case& c : cases) {
        const LabelLimit limit = BlockDeviceInfo::labelLimit(c.fsType);
        QVERIFY2(limit.fits(c.fits), qPrintable(c.fsType));
        QVERIFY2(!limit.fits(c.tooLong), qPrintable(c.fsType));
    }
}

void TestDriveLabelOffer::labelIsSetAndReadBack_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("oldLabel");
    // result is what applyDriveLabel returns: the new label when set, the old one when refused,
    // and nothing when UDisks2 is missing, even though a label was known.
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("told"); // part of the message; empty: none
    QTest::addRow("set") << int(LabelRefusal::None) << u"ALT"_s << u"NEU"_s << QString();
    QTest::addRow("refused, old label kept")
        << int(LabelRefusal::Refused) << u"ALT"_s << u"ALT"_s << u"Not authorized to perform operation"_s;
    QTest::addRow("refused, no label") << int(LabelRefusal::Refused) << QString() << QString()
                                       << u"Not authorized to perform operation"_s;
    QTest::addRow("no UDisks2") << int(LabelRefusal::ServiceMissing) << u"ALT"_s << QString()
                                << u"Der Dienst UDisks2 ist nicht erreichbar."_s;
}

void TestDriveLabelOffer::labelIsSetAndReadBack()
{
    QFETCH(int, refusal);
    QFETCH(QString, oldLabel);
    QFETCH(QString, result);
    QFETCH(QString, told);
    TestEnv env;
    FakeMedia media(env);
    media.writer->labels[u"/dev/sdz1"_s] = oldLabel;
    // The offer is taken before the refusal is configured, so it records oldLabel as the medium's
    // label.
    const std::optional<DriveLabelOffer> offer = driveLabelOffer(*env.ctx, media.folder(u"stick"_s));
    QVERIFY(offer);
    media.writer->refusal = LabelRefusal(refusal);
    media.writer->reason = u"Not authorized to perform operation"_s;

    QCOMPARE(applyDriveLabel(*env.ctx, *offer, u"NEU"_s), result);
    // The writer is asked exactly once in every row, refused or not.
    QCOMPARE(media.writer->setCalls, (QList<std::pair<QString, QString>>{{u"/dev/sdz1"_s, u"NEU"_s}}));
    QCOMPARE(env.ui.boxes.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        const QString& text = env.ui.boxes[0].text;
        // The message names the reason for the failure and the stick's folder.
        QVERIFY2(text.contains(told) && text.contains(media.folder(u"stick"_s)), qPrintable(text));
    }
    // The label the medium carries already is not set again.
    media.writer->setCalls.clear();
    // The offer already recorded oldLabel, so the writer is not asked and that label comes back,
    // even in the row where the first call returned nothing.
    QCOMPARE(applyDriveLabel(*env.ctx, *offer, oldLabel), oldLabel);
    QVERIFY(media.writer->setCalls.isEmpty());
}

void TestDriveLabelOffer::withoutUDisks2NothingIsSet()
{
    // No system bus (read at the bus's first use in this process): the service counts as missing, nothing waits.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/qvsafe-test-bus");
    UDisks2LabelWriter writer;
    QCOMPARE(writer.setLabel(u"/dev/sdz1"_s, u"NEU"_s).refusal, LabelRefusal::ServiceMissing);
    QCOMPARE(writer.labelOf(u"/dev/sdz1"_s), std::nullopt);
}

QTEST_GUILESS_MAIN(TestDriveLabelOffer)
#include "tst_drivelabeloffer.moc"
