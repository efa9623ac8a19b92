/*
 * Tests versioning of backup copies and freeing space on the destination. historizeFile renames an
 * old copy to its name plus an underscore and a stamp of its modification time before the
 * extension, adds letters when that name is taken, and shortens names that would pass 255 bytes.
 * isHistorizedCopyName recognises such names, including stamps written under other locales, and
 * versionAtDate picks the copy whose modification time was current at a given moment. Further
 * tests cover always-versioned patterns, deleting the oldest generation folder, listing matching
 * subfolders and cutting a path before its first variable folder.
 */
#include "RunFixture.h"
#include "TestEnv.h"
#include "engine/GenerationFreeUp.h"
#include "engine/HistorizedVersions.h"
#include "engine/PackedCopyMark.h"
#include "engine/ZipComponent.h"
#include "platform/FaultInjection.h"
#include "store/JobProperties.h"
#include "util/QvError.h"
#include "util/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Changed is the modification time most tests give a copy; Stamp is the text historizedStamp
// writes for it, with dashes between hours, minutes and seconds.
const QDateTime Changed(QDate(2024, 3, 15), QTime(14, 30, 5));
const QString Stamp = u"15.03.2024 14-30-05"_s;

// Sets a file's or folder's modification time.
void setModified(const QString& path, const QDateTime& when)
{
    // Both access and modification time are set to the whole second, so the file's time compares
    // equal to the QDateTime passed in; flag 0 follows symbolic links. On failure, QVERIFY returns
    // from this helper only, and the calling test keeps running.
    const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

QStringList filesIn(const QString& folder)
{
    // Lists files and folders, hidden ones too, sorted by name, so lists compare in a fixed order.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool removeTree(const QString& path)
{
    // Deletes path and everything below it, and reports whether that fully succeeded.
    return QDir(path).removeRecursively();
}
} // namespace

class TestVersions : public QObject {
    Q_OBJECT

private slots:
    void safeFileNameRoundTrip();

    void stamp_data();
    void stamp();
    void beforeExtension_data();
    void beforeExtension();

    void historize_data();
    void historize();
    void historizeCollisionsRunThroughLetters();
    void historizeNothingToKeep();
    void historizeFailureKeepsTheCopy();
    void longNamesAreShortenedAndRecognised_data();
    void longNamesAreShortenedAndRecognised();
    void longNamesKeepTheirVersionsAcrossRuns();

    void recognise_data();
    void recognise();
    void historizedNamesAreRecognised_data();
    void historizedNamesAreRecognised();

    void alwaysHistorized_data();
    void alwaysHistorized();

    void fileFromDate_data();
    void fileFromDate();
    void fileFromDateOfZippedCopies();
    void fileFromDateMissingFile();

    void freeUp_data();
    void freeUp();
    void freeUpNeverDeletesOutsideGenerations_data();
    void freeUpNeverDeletesOutsideGenerations();
    void dirReadFilesOrder();

    void pathRemoveVariabledDirectory_data();
    void pathRemoveVariabledDirectory();
};

void TestVersions::safeFileNameRoundTrip()
{
    const QString text = u"Log 15.03.2024 14:30:05 a\\b/c*d?e\"f<g>h|i"_s;
    const QString safe = SafeFileName::fromText(text);
    QCOMPARE(safe, u"Log 15.03.2024 14\uFF1A30\uFF1A05 a\uFF3Cb\uFF0Fc\uFF0Ad\uFF1Fe\uFF02f\uFF1Cg\uFF1Eh\uFF5Ci"_s);
    QCOMPARE(SafeFileName::toText(safe), text);
    // Other characters, umlauts included, pass through unchanged.
    QCOMPARE(SafeFileName::fromText(u"Bericht-ä.txt"_s), u"Bericht-ä.txt"_s);
}

void TestVersions::stamp_data()
{
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QString>("stamp");
    QTest::addRow("afternoon") << Changed << Stamp;
    // A time of exactly midnight is written as the date alone; one second later the full time
    // comes back.
    QTest::addRow("midnight: date alone") << QDateTime(QDate(2024, 3, 15), QTime(0, 0)) << u"15.03.2024"_s;
    QTest::addRow("one second past") << QDateTime(QDate(2024, 1, 2), QTime(0, 0, 1)) << u"02.01.2024 00-00-01"_s;
}

void TestVersions::stamp()
{
    QFETCH(QDateTime, modified);
    QFETCH(QString, stamp);
    QCOMPARE(historizedStamp(modified), stamp);
}

void TestVersions::beforeExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::addRow("extension") << u"/b/Bericht.docx"_s << u"/b/Bericht_X.docx"_s;
    // Only the last dot counts, so a zipped copy keeps ".zip" as its extension.
    QTest::addRow("last dot only") << u"/b/a.txt.zip"_s << u"/b/a.txt_X.zip"_s;
    QTest::addRow("none") << u"/b/Makefile"_s << u"/b/Makefile_X"_s;
    // A dot in a folder name is no extension: the text goes at the end of the file name.
    QTest::addRow("dot in folder only") << u"/b.d/Makefile"_s << u"/b.d/Makefile_X"_s;
    QTest::addRow("bare name") << u"Makefile"_s << u"Makefile_X"_s;
}

void TestVersions::beforeExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(insertBeforeExtension(path, u"_X"_s), result);
}

void TestVersions::historize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QString>("historized");
    QTest::addRow("document") << u"Bericht.docx"_s << Changed << u"Bericht_%1.docx"_s.arg(Stamp);
    QTest::addRow("zipped") << u"a.txt.zip"_s << Changed << u"a.txt_%1.zip"_s.arg(Stamp);
    QTest::addRow("no extension") << u"Makefile"_s << Changed << u"Makefile_%1"_s.arg(Stamp);
    QTest::addRow("midnight") << u"Bericht.docx"_s << QDateTime(QDate(2024, 3, 15), QTime(0, 0))
                              << u"Bericht_15.03.2024.docx"_s;
}

void TestVersions::historize()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, modified);
    QFETCH(QString, historized);
    TestEnv env;
    const QString copy = env.writeFile(u"dest/"_s + name, "old copy");
    setModified(copy, modified);

    historizeFile(*env.ctx, copy);

    // The copy is renamed, not duplicated: only the versioned name remains, with the same content
    // and modification time.
    QCOMPARE(filesIn(env.path(u"dest"_s)), QStringList{historized});
    QCOMPARE(TestEnv::readFile(env.path(u"dest/"_s + historized)), QByteArray("old copy"));
    QCOMPARE(QFileInfo(env.path(u"dest/"_s + historized)).lastModified(), modified);
}

void TestVersions::historizeCollisionsRunThroughLetters()
{
    TestEnv env;
    const QString dest = env.path(u"dest/"_s);
    const QString copy = dest + u"Bericht.docx"_s;
    const QString makefile = dest + u"Makefile"_s;
    // Two changes within the same second, then the letters up to "Z" taken: the next is "ZA".
    QStringList expected;
    // The first pass gives the plain stamp. The second finds that name taken within the same
    // second and adds "A". Each copy holds its letters so the files can be told apart.
    for (const QString& letters : {u""_s, u"A"_s}) {
        env.writeFile(u"dest/Bericht.docx"_s, letters.toUtf8());
        setModified(copy, Changed);
        historizeFile(*env.ctx, copy);
        expected << u"Bericht_%1%2.docx"_s.arg(Stamp, letters);
        QCOMPARE(TestEnv::readFile(dest + expected.last()), letters.toUtf8());
    }
    // Names with B through Z are already taken, so the search goes on with two letters and takes
    // "ZA".
    for (char16_t c = u'B'; c <= u'Z'; ++c)
        env.writeFile(u"dest/Bericht_%1%2.docx"_s.arg(Stamp, QChar(c)), "taken");
    env.writeFile(u"dest/Bericht.docx"_s, "newest");
    setModified(copy, Changed);
    historizeFile(*env.ctx, copy);
    QCOMPARE(TestEnv::readFile(dest + u"Bericht_%1ZA.docx"_s.arg(Stamp)), QByteArray("newest"));
    // After each historizeFile the original name is gone.
    QVERIFY(!QFile::exists(copy));

    // Without extension the letter goes at the end of the name.
    for (int i = 0; i < 2; ++i) {
        env.writeFile(u"dest/Makefile"_s, QByteArray::number(i));
        setModified(makefile, Changed);
        historizeFile(*env.ctx, makefile);
    }
    // Both copies share the stamp: the first keeps the plain stamp, the second gets "A" after it.
    QCOMPARE(TestEnv::readFile(dest + u"Makefile_%1"_s.arg(Stamp)), QByteArray("0"));
    QCOMPARE(TestEnv::readFile(dest + u"Makefile_%1A"_s.arg(Stamp)), QByteArray("1"));
}

void TestVersions::historizeNothingToKeep()
{
    TestEnv env;
    const QString dest = env.path(u"dest/"_s);
    QDir().mkpath(dest + u"folder.d"_s);
    // A missing file, a folder and a remote path are each left alone without an error, so only the
    // folder remains in dest.
    historizeFile(*env.ctx, dest + u"missing.txt"_s);
    historizeFile(*env.ctx, dest + u"folder.d"_s);
    historizeFile(*env.ctx, u"[Remote Backup]/x/a.txt"_s);
    QCOMPARE(filesIn(dest), QStringList{u"folder.d"_s});
}

void TestVersions::historizeFailureKeepsTheCopy()
{
    TestEnv env;
    const QString copy = env.writeFile(u"dest/Bericht.docx"_s, "keep me");
    // The rename fails (a disk error): the copy stays.
    FaultInjection::setHandler(
        [](FaultInjection::Point point, const QString&) { return point == FaultInjection::Point::Rename ? EIO : 0; });
    // The guard resets the handler on every exit, including the early return that QFAIL makes, so
    // later tests run without faults.
    const auto noFaults = qScopeGuard([] { FaultInjection::setHandler({}); });
    try {
        historizeFile(*env.ctx, copy);
        QFAIL("no error raised");
    } catch (const QvError& error) {
        // Error 8000 names the copy that could not be versioned; below, the copy keeps its name
        // and content, and no second file appears.
        QCOMPARE(error.number(), 8000);
        QCOMPARE(error.description(), u"Fehler bei der Versionierung von "_s + copy);
    }
    QCOMPARE(TestEnv::readFile(copy), QByteArray("keep me"));
    QCOMPARE(filesIn(env.path(u"dest"_s)).size(), 1);
}

// Names as long as the file system allows (255 bytes) leave no room for the stamp: their versions keep the start
// of the stem, fit in a file name without cutting a character, and are found again as versions of that file only.
void TestVersions::longNamesAreShortenedAndRecognised_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept"); // what every version's name starts with
    const QString ascii = QString(251, u'n');
    // 251 ASCII letters plus ".txt" fill exactly 255 bytes; every version starts with the first
    // 100 letters.
    QTest::addRow("ascii, 255 bytes") << ascii + u".txt"_s << ascii.left(100);
    // 125 two-byte letters plus ".txt" take 254 bytes; versions keep 60 letters, which is 120
    // bytes.
    QTest::addRow("two-byte letters") << QString(125, u'\u00e4') + u".txt"_s << QString(60, u'\u00e4');
    // One ASCII letter and 83 three-byte signs plus ".pdf" take 254 bytes; versions keep the
    // letter and 40 signs, 121 bytes, with no character split.
    QTest::addRow("three-byte letters, odd cut")
        << u"a"_s + QString(83, u'\u20ac') + u".pdf"_s << u"a"_s + QString(40, u'\u20ac');
    const QString emoji = u"\U0001F600"_s.repeated(62);
    // Each emoji is two UTF-16 units and four bytes: 62 of them plus ".odt" take 252 bytes, and
    // left(60) keeps 30 emoji, which is 120 bytes.
    QTest::addRow("four-byte letters") << emoji + u".odt"_s << emoji.left(60);
    QTest::addRow("no extension") << QString(255, u'm') << QString(100, u'm');
    // "x." plus 253 letters is 255 bytes; the kept start is 100 characters counted from the front,
    // through the dot.
    QTest::addRow("long extension") << u"x."_s + QString(253, u'e') << u"x."_s + QString(98, u'e');
    // 230 bytes plus "_" and the 19-character stamp give 250, and one letter gives 251, still
    // within 255, so this name is not shortened.
    QTest::addRow("just fits") << QString(226, u's') + u".txt"_s << QString(226, u's');
    // The 240-letter stem of a zipped copy is cut to 100 letters, like a plain one.
    QTest::addRow("zipped copy") << QString(240, u'z') + u".txt.zip"_s << QString(100, u'z');
}

void TestVersions::longNamesAreShortenedAndRecognised()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    // Every row's name must itself be a legal file name.
    QVERIFY(QFile::encodeName(name).size() <= 255);
    TestEnv env;
    const QString dest = env.path(u"dest/"_s);
    const QString copy = dest + name;
    // A file whose name starts alike: its versions are not taken for those of name.
    const QString twinName = name.left(name.size() - 6) + u"_other"_s;
    env.writeFile(u"dest/"_s + twinName, "other file");
    // The twin's only version is a minute older than Changed, earlier than any version of name.
    setModified(dest + twinName, Changed.addSecs(-60));
    historizeFile(*env.ctx, dest + twinName);
    for (int i = 0; i < 3; ++i) { // the plain stamp, then letters A and B
        env.writeFile(u"dest/"_s + name, QByteArray::number(i));
        // The first version is 30 seconds before Changed, and the other two share the second of
        // Changed.
        setModified(copy, Changed.addSecs(i == 0 ? -30 : 0));
        historizeFile(*env.ctx, copy);
    }
    env.writeFile(u"dest/"_s + name, "current");
    setModified(copy, Changed.addSecs(60));

    QStringList versions = filesIn(dest);
    versions.removeOne(name);
    // The count is the twin's version plus the three of name; the current file was taken out of
    // the list above.
    QCOMPARE(versions.size(), 4);
    for (const QString& version : versions) {
        const QByteArray bytes = QFile::encodeName(version);
        QVERIFY2(bytes.size() <= 255, qPrintable(version));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(bytes);
        QVERIFY2(!utf8.hasError(), qPrintable(version));
        // Each name must decode as valid UTF-8 and start with the kept text, or, for the twin's
        // version, with the twin's start.
        QVERIFY2(decoded.startsWith(kept) || decoded.startsWith(twinName.left(kept.size())), qPrintable(version));
        QVERIFY2(isHistorizedCopyName(dest + version), qPrintable(version));
    }
    // Each version is found by the name it came from: the first by its own time, the last two by theirs.
    QCOMPARE(TestEnv::readFile(versionAtDate(copy, Changed.addSecs(-10))), QByteArray("0"));
    const QString atChange = versionAtDate(copy, Changed);
    // Two versions carry the same second, so either may be returned.
    QVERIFY(TestEnv::readFile(atChange) == "1" || TestEnv::readFile(atChange) == "2");
    QCOMPARE(TestEnv::readFile(versionAtDate(copy, Changed.addSecs(60))), QByteArray("current"));
    // At minus 40 seconds none of name's versions existed yet; the twin's version from minus 60
    // seconds is not returned.
    QCOMPARE(versionAtDate(copy, Changed.addSecs(-40)), QString()); // the other file's version is not its own
}

// Three runs of a versioned, synchronised item with names of 255 bytes: every run succeeds, and the versions of
// the earlier runs stay in the backup.
void TestVersions::longNamesKeepTheirVersionsAcrossRuns()
{
    runfixture::Fixture f;
    // The names take 255, 254 and 255 bytes: 251 letters, 125 two-byte letters, or 63 four-byte
    // emoji plus "a.b", each with its extension.
    const QStringList names{QString(251, u'L') + u".txt"_s, QString(125, u'\u00f6') + u".txt"_s,
                            u"\U0001F4C4"_s.repeated(63) + u"a.b"_s};
    f.addItem(f.src, f.dst, true, true);
    setTaskProperty(f.table(), u"SYNC"_s, u"1"_s);
    for (int run = 0; run < 3; ++run) {
        for (const QString& name : names) {
            // Each run writes different content with a modification time one day later, so the
            // previous copy has to be versioned.
            f.env.writeFile(u"src/"_s + name, "version " + QByteArray::number(run) + QByteArray(run, '+'));
            runfixture::setModified(f.src + name, runfixture::oldTime.addDays(run));
        }
        QCOMPARE(f.run(), 0);
        QCOMPARE(f.problems(), QStringList());
    }
    for (const QString& name : names) {
        const QString copy = f.mirrored(name);
        QCOMPARE(TestEnv::readFile(copy), QByteArray("version 2++"));
        // Half an hour after the first run's time falls before the second run's time, so the first
        // content is found; the next line does the same for the second run.
        QCOMPARE(TestEnv::readFile(versionAtDate(copy, runfixture::oldTime.addSecs(1800))), "version 0"_ba);
        QCOMPARE(TestEnv::readFile(versionAtDate(copy, runfixture::oldTime.addDays(1).addSecs(1800))), "version 1+"_ba);
    }
    QCOMPARE(runfixture::filesBelow(f.dst + u"ROOT$"_s + f.src).size(), 3 * 3 + 3);
}

void TestVersions::recognise_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("historized");
    QTest::addColumn<QString>("plainName");
    QTest::addRow("written stamp") << u"/b/Bericht_15.03.2024 14-30-05.docx"_s << true << u"Bericht.docx"_s;
    // Letters may follow the time directly; the plain name drops both the stamp and the letters.
    QTest::addRow("with letters") << u"/b/Bericht_15.03.2024 14-30-05ZA.docx"_s << true << u"Bericht.docx"_s;
    QTest::addRow("date alone") << u"/b/Bericht_15.03.2024.docx"_s << true << u"Bericht.docx"_s;
    QTest::addRow("date alone, letter") << u"/b/Bericht_15.03.2024A.docx"_s << true << u"Bericht.docx"_s;
    // For a zipped copy the stamp sits before ".zip", and the plain name puts ".zip" back after
    // the inner extension.
    QTest::addRow("zipped") << u"/b/a.txt_15.03.2024 14-30-05.zip"_s << true << u"a.txt.zip"_s;
    // A date written year first with dots is also accepted.
    QTest::addRow("iso date") << u"/b/a_2011.02.03.txt"_s << true << u"a.txt"_s;
    // Only the last underscore starts the stamp, so underscores in the name itself are kept.
    QTest::addRow("underscores") << u"/b/my_file_01.12.2023 08-00-00.txt"_s << true << u"my_file.txt"_s;
    // Copies made under other locales stay versions whatever the locale is now.
    QTest::addRow("US stamp") << u"/b/Bericht_3-15-2024 2-30-05 PM.docx"_s << true << u"Bericht.docx"_s;
    // Letters may follow AM or PM directly.
    QTest::addRow("US stamp, letters") << u"/b/Bericht_3-15-2024 2-30-05 PMA.docx"_s << true << u"Bericht.docx"_s;
    QTest::addRow("UK stamp") << u"/b/Bericht_15-03-2024 14-30-05.docx"_s << true << u"Bericht.docx"_s;
    QTest::addRow("ISO stamp") << u"/b/Bericht_2024-03-15 14-30-05.docx"_s << true << u"Bericht.docx"_s;
    QTest::addRow("dotted time") << u"/b/Bericht_15.3.2024 14.30.05.docx"_s << true << u"Bericht.docx"_s;
    QTest::addRow("no extension, US") << u"/b/Makefile_3-15-2024 2-30-05 AM"_s << true << u"Makefile"_s;
    // A stamp must hold a real date and time. Month 13, hour 13 with PM, a two-digit year, 31
    // February, hour 25 and an empty stamp are all rejected, yet the plain name is still filled
    // in.
    QTest::addRow("13th month") << u"/b/a_13-13-2024 10-00-00.txt"_s << false << u"a.txt"_s;
    QTest::addRow("PM hour 13") << u"/b/a_3-15-2024 13-30-05 PM.txt"_s << false << u"a.txt"_s;
    QTest::addRow("two-digit year") << u"/b/a_3-15-24.txt"_s << false << u"a.txt"_s;
    QTest::addRow("no date") << u"/b/a_final.txt"_s << false << u"a.txt"_s;
    QTest::addRow("invalid date") << u"/b/a_31.02.2024 10-00-00.txt"_s << false << u"a.txt"_s;
    QTest::addRow("invalid time") << u"/b/a_15.03.2024 25-00-00.txt"_s << false << u"a.txt"_s;
    QTest::addRow("empty stamp") << u"/b/a_.txt"_s << false << u"a.txt"_s;
    // Without an underscore, or without any slash, the plain name comes back empty.
    QTest::addRow("no underscore") << u"/b/Bericht.docx"_s << false << QString();
    QTest::addRow("no folder") << u"Bericht_15.03.2024 14-30-05.docx"_s << false << QString();
    // A single leading slash is enough for the name to be examined.
    QTest::addRow("bare name with slash") << u"/Bericht_15.03.2024 14-30-05.docx"_s << true << u"Bericht.docx"_s;
}

void TestVersions::recognise()
{
    QFETCH(QString, path);
    QFETCH(bool, historized);
    QFETCH(QString, plainName);
    // plain starts with text that no row expects, so each row shows that the function writes it.
    QString plain = u"stale"_s;
    QCOMPARE(isHistorizedCopyName(path, &plain), historized);
    QCOMPARE(plain, plainName);
}

// Every name historizeFile writes is recognised, with the name it came from.
void TestVersions::historizedNamesAreRecognised_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("modified");
    // "x_y" carries an underscore of its own, which must survive the round trip.
    for (const QString& name : {u"Bericht.docx"_s, u"Makefile"_s, u"a.txt.zip"_s, u"x_y"_s}) {
        QTest::addRow("%s", qPrintable(name)) << name << Changed;
        // Midnight gives stamps of the date alone, and these must be recognised too.
        QTest::addRow("%s midnight", qPrintable(name)) << name << QDateTime(QDate(2023, 12, 1), QTime(0, 0));
    }
}

void TestVersions::historizedNamesAreRecognised()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, modified);
    TestEnv env;
    const QString copy = env.path(u"dest/"_s + name);
    for (int i = 0; i < 3; ++i) { // the plain name, then letters A and B
        env.writeFile(u"dest/"_s + name, "x");
        setModified(copy, modified);
        historizeFile(*env.ctx, copy);
    }
    const QStringList historized = filesIn(env.path(u"dest"_s));
    QCOMPARE(historized.size(), 3);
    for (const QString& file : historized) {
        QString plain;
        // The leading slash is needed because a name without any slash is not recognised.
        QVERIFY2(isHistorizedCopyName(u'/' + file, &plain), qPrintable(file));
        QCOMPARE(plain, name);
    }
}

void TestVersions::alwaysHistorized_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("match");
    // Patterns are separated by semicolons.
    QTest::addRow("pattern") << u"*.doc;*.xls"_s << u"Plan.xls"_s << true;
    // Matching ignores case.
    QTest::addRow("case") << u"*.DOC"_s << u"brief.Doc"_s << true;
    // Blanks are removed everywhere, even inside a pattern, so "*.x ls" becomes "*.xls".
    QTest::addRow("blanks removed") << u" *.doc ; *.x ls"_s << u"a.xls"_s << true;
    // "#" stands for one digit.
    QTest::addRow("digit") << u"rep#.txt"_s << u"rep7.txt"_s << true;
    QTest::addRow("digit mismatch") << u"rep#.txt"_s << u"repx.txt"_s << false;
    // A pattern must match the whole name: "*.doc" does not match "a.docx".
    QTest::addRow("no match") << u"*.doc;*.xls"_s << u"a.docx"_s << false;
    QTest::addRow("empty list") << QString() << u"a.doc"_s << false;
}

void TestVersions::alwaysHistorized()
{
    QFETCH(QString, setting);
    QFETCH(QString, fileName);
    QFETCH(bool, match);
    RunState run;
    run.alwaysHistorizedTypes = alwaysHistorizedTypesFromSetting(setting);
    QCOMPARE(mustBeHistorizedGlobally(run, fileName), match);
}

void TestVersions::fileFromDate_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("expected");
    const QDate day(2024, 3, 10);
    // Before the first copy's time nothing existed, so an empty path is expected.
    QTest::addRow("before all copies") << QDateTime(day, QTime(7, 59, 59)) << QString();
    // A copy counts from its own modification time on, that moment included.
    QTest::addRow("at the first") << QDateTime(day, QTime(8, 0)) << u"Bericht_10.03.2024 08-00-00.docx"_s;
    QTest::addRow("between") << QDateTime(day, QTime(9, 30)) << u"Bericht_10.03.2024 09-00-00A.docx"_s;
    // After the plain file's time, the plain file itself is returned.
    QTest::addRow("after the last change") << QDateTime(day.addDays(1), QTime(0, 0)) << u"Bericht.docx"_s;
}

void TestVersions::fileFromDate()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, expected);
    TestEnv env;
    const QString dest = env.path(u"dest/"_s);
    const QDate day(2024, 3, 10);
    // Times of the copies decide, not the stamps in their names.
    const QList<std::pair<QString, QTime>> copies = {
        {u"Bericht_10.03.2024 08-00-00.docx"_s, QTime(8, 0)},   {u"Bericht_10.03.2024 09-00-00A.docx"_s, QTime(9, 0)},
        {u"Bericht_01.01.2020 00-00-00.docx"_s, QTime(10, 0)},  {u"Bericht.docx"_s, QTime(11, 0)},
        {u"Bericht_10.03.2024 08-30-00.txt"_s, QTime(8, 30)}, // another file's version
        {u"Berichte_10.03.2024 08-30-00.docx"_s, QTime(8, 30)},
    };
    // The 2020 stamp on the copy made at 10:00 plays no part, and the ".txt" and "Berichte" files
    // are versions of other files.
    for (const auto& [name, time] : copies) {
        env.writeFile(u"dest/"_s + name, "x");
        setModified(dest + name, QDateTime(day, time));
    }
    QCOMPARE(versionAtDate(dest + u"Bericht.docx"_s, date), expected.isEmpty() ? QString() : dest + expected);
}

void TestVersions::fileFromDateOfZippedCopies()
{
    TestEnv env;
    const QString dest = env.path(u"dest/"_s);
    const QDate day(2024, 3, 10);
    // The item was packed later: older plain copies, the current copy packed.
    const QList<std::pair<QString, QTime>> copies = {
        {u"a_10.03.2024 09-00-00.txt"_s, QTime(9, 0)},
        {u"a.txt_10.03.2024 10-00-00.zip"_s, QTime(10, 0)},
        {u"a.txt.zip"_s, QTime(11, 0)},
    };
    for (const auto& [name, time] : copies) {
        env.writeFile(u"dest/"_s + name, "x");
        setModified(dest + name, QDateTime(day, time));
    }
    // The current copy is a packed copy (it carries the mark): only then are the plain copies versions of it.
    ZipComponent zip;
    zip.addFile(env.writeFile(u"src/a.txt"_s, "x"), QString(), ZipComponent::NoEncryption);
    zip.setComment(PackedCopyMark::comment());
    zip.save(dest + u"a.txt.zip"_s);
    // Saving the zip gives it a new modification time, so the 11:00 time is set again afterwards.
    setModified(dest + u"a.txt.zip"_s, QDateTime(day, QTime(11, 0)));
    const auto at = [&](int hour) { return QDateTime(day, QTime(hour, 30)); };
    // At 9:30 the plain version from before packing is chosen, at 10:30 the packed version, at
    // 11:30 the current copy, and at 7:30 nothing.
    QCOMPARE(versionAtDate(dest + u"a.txt.zip"_s, at(9)), dest + u"a_10.03.2024 09-00-00.txt"_s);
    QCOMPARE(versionAtDate(dest + u"a.txt.zip"_s, at(10)), dest + u"a.txt_10.03.2024 10-00-00.zip"_s);
    QCOMPARE(versionAtDate(dest + u"a.txt.zip"_s, at(11)), dest + u"a.txt.zip"_s);
    QCOMPARE(versionAtDate(dest + u"a.txt.zip"_s, at(7)), QString());
}

void TestVersions::fileFromDateMissingFile()
{
    TestEnv env;
    env.writeFile(u"dest/Bericht_10.03.2024 08-00-00.docx"_s, "x");
    try {
        // A version exists, but because the file itself is missing the call throws error 53.
        versionAtDate(env.path(u"dest/Bericht.docx"_s), Changed);
        QFAIL("no error raised");
    } catch (const QvError& error) {
        QCOMPARE(error.number(), 53);
    }
}

void TestVersions::freeUp_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("generations"); // created oldest first
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QStringList>("remaining");
    const QStringList week = {u"Montag"_s, u"Dienstag"_s, u"Mittwoch"_s};
    // Generations get modification times one day apart in list order, so the first is the oldest;
    // here Montag goes.
    QTest::addRow("oldest goes") << u"gen/[dddd freeup]"_s << u"gen/Mittwoch"_s << week << true
                                 << QStringList{u"Dienstag"_s, u"Mittwoch"_s};
    // When the oldest is the current generation, it is kept and the next oldest, Dienstag, goes.
    QTest::addRow("oldest is current") << u"gen/[dddd freeup]/"_s << u"gen/Montag/"_s << week << true
                                       << QStringList{u"Mittwoch"_s, u"Montag"_s};
    // The variable folder may have more path below it; the generation is the folder that holds the
    // variable.
    QTest::addRow("current below the generation") << u"gen/[dddd freeup]/Daten"_s << u"gen/Montag/Daten"_s << week
                                                  << true << QStringList{u"Mittwoch"_s, u"Montag"_s};
    // A lone generation is the current one and is not deleted.
    QTest::addRow("only the current") << u"gen/[dddd freeup]"_s << u"gen/Montag"_s << QStringList{u"Montag"_s} << false
                                      << QStringList{u"Montag"_s};
    // The older "alt" does not fit the pattern, so "Nr. 1", the oldest folder that fits, goes.
    QTest::addRow("pattern with text") << u"gen/Nr. [1-x freeup]"_s << u"gen/Nr. 3"_s
                                       << QStringList{u"alt"_s, u"Nr. 1"_s, u"Nr. 2"_s, u"Nr. 3"_s} << true
                                       << QStringList{u"Nr. 2"_s, u"Nr. 3"_s, u"alt"_s};
    // With no folder fitting the pattern, nothing is deleted.
    QTest::addRow("no generation yet") << u"gen/Nr. [1-x freeup]"_s << u"gen/Nr. 1"_s << QStringList{u"alt"_s} << false
                                       << QStringList{u"alt"_s};
    // Without a variable there are no generations to free.
    QTest::addRow("no variable") << u"gen/fest"_s << u"gen/fest"_s << QStringList{u"fest"_s} << false
                                 << QStringList{u"fest"_s};
}

void TestVersions::freeUp()
{
    QFETCH(QString, entered);
    QFETCH(QString, current);
    QFETCH(QStringList, generations);
    QFETCH(bool, deleted);
    QFETCH(QStringList, remaining);
    TestEnv env;
    const QDateTime first(QDate(2024, 3, 11), QTime(22, 0));
    for (qsizetype i = 0; i < generations.size(); ++i) {
        env.writeFile(u"gen/"_s + generations[i] + u"/Daten/a.txt"_s, "x");
        // The time is set after writing, because creating Daten inside the folder changes the
        // folder's own time.
        setModified(env.path(u"gen/"_s + generations[i]), first.addDays(i));
    }
    QStringList removed;
    // Records each path handed over and then deletes it, so the test sees both what was removed
    // and the result.
    const auto remove = [&](const QString& path) {
        removed << path;
        return removeTree(path);
    };
    // In these rows the result is true exactly when a folder was deleted.
    QCOMPARE(mayFreeUpByDeletingFolders(*env.ctx, env.path(entered), env.path(current), remove), deleted);
    QCOMPARE(filesIn(env.path(u"gen"_s)), remaining);
    if (deleted) {
        QCOMPARE(removed.size(), 1);
        // The path passed ends with a slash, so the folder's name is the second-to-last section.
        QVERIFY(removed.first().endsWith(u'/'));
        const QString name = removed.first().section(u'/', -2, -2);
        // The status line names only the deleted folder.
        QCOMPARE(env.ui.statusTexts.last(), u"Lösche Verzeichnis auf dem Zieldatenträger: "_s + name);
    } else {
        QVERIFY(removed.isEmpty());
    }
}

// Destinations whose generation parent is not a real folder of this machine never delete anything.
void TestVersions::freeUpNeverDeletesOutsideGenerations_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addRow("remote") << u"[Remote Backup]/x/[dddd freeup]"_s;
    QTest::addRow("volume label") << u"[STICK]/Backup/[dddd freeup]"_s;
    // A generation directly below the root, or a path without a leading slash, also has no real
    // parent folder.
    QTest::addRow("root") << u"/[dddd freeup]"_s;
    QTest::addRow("relative") << u"Backup/[dddd freeup]"_s;
}

void TestVersions::freeUpNeverDeletesOutsideGenerations()
{
    QFETCH(QString, entered);
    TestEnv env;
    bool called = false;
    // Reaching remove at all would set called; the call must refuse before that.
    const auto remove = [&](const QString&) { return called = true; };
    QVERIFY(!mayFreeUpByDeletingFolders(*env.ctx, entered, u"/nowhere/Montag"_s, remove));
    QVERIFY(!called);
}

void TestVersions::dirReadFilesOrder()
{
    TestEnv env;
    const QDateTime t(QDate(2024, 3, 11), QTime(10, 0));
    const QList<std::pair<QString, QDateTime>> folders = {
        {u"b"_s, t}, {u"a"_s, t}, {u"B"_s, t}, {u"c"_s, t.addSecs(-1)}, {u"d"_s, t.addSecs(1)}, {u"x1"_s, t}};
    for (const auto& [name, time] : folders) {
        QDir().mkpath(env.path(u"p/"_s + name));
        setModified(env.path(u"p/"_s + name), time);
    }
    env.writeFile(u"p/file"_s, "not a folder");
    // Only folders whose names fit the wildcard come back, oldest modification time first: c, then
    // the three of equal time as B, a, b, then d. "x1" is too long for "?", and the plain file is
    // left out.
    QCOMPARE(matchingSubfolders(*env.ctx, env.path(u"p"_s), u"?"_s),
             (QStringList{u"c"_s, u"B"_s, u"a"_s, u"b"_s, u"d"_s}));
    // The range is case-sensitive here: "B" does not fit "[a-b]".
    QCOMPARE(matchingSubfolders(*env.ctx, env.path(u"p"_s), u"[a-b]"_s), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(matchingSubfolders(*env.ctx, env.path(u"p"_s), u"z*"_s), QStringList());
    // A missing folder gives an empty list rather than an error.
    QCOMPARE(matchingSubfolders(*env.ctx, env.path(u"missing"_s), u"*"_s), QStringList());
    // A pending cancel makes the listing return nothing.
    env.ctx->run.cancelRequested = true;
    QCOMPARE(matchingSubfolders(*env.ctx, env.path(u"p"_s), u"*"_s), QStringList());
}

void TestVersions::pathRemoveVariabledDirectory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("changed");
    // The path is cut at the first folder holding a bracketed variable, keeping the slash before
    // it, and the change is reported.
    QTest::addRow("variables") << u"/backup/[w] - [dddd]/"_s << u"/backup/"_s << true;
    QTest::addRow("deeper") << u"/backup/x/[dddd]/data"_s << u"/backup/x/"_s << true;
    // Remote paths stay as they are.
    QTest::addRow("remote") << u"[Remote Backup]/x"_s << u"[Remote Backup]/x"_s << false;
    QTest::addRow("no variable") << u"/backup/x/"_s << u"/backup/x/"_s << false;
    // A bracket without its closing partner is no variable.
    QTest::addRow("unclosed") << u"/backup/[x/"_s << u"/backup/[x/"_s << false;
}

void TestVersions::pathRemoveVariabledDirectory()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QFETCH(bool, changed);
    // The flag starts opposite to the expectation, so the check sees that it was written.
    bool retChanged = !changed;
    QCOMPARE(pathBeforeVariableFolder(path, retChanged), result);
    QCOMPARE(retChanged, changed);
}

QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
