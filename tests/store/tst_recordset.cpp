/*
 * Tests Recordset, a table of typed columns with a cursor, against record files whose bytes are
 * built by hand. A file holds a header (a 3-byte identifier, a single-precision version, 200 zero
 * bytes and a column count), then one 44-byte directory entry per column, then rows in which each
 * column has a fixed width. The tests cover reading and writing each type code, conversions on the
 * way in, errors for damaged files, the newer-version question, and how a save replaces the file.
 * They also cover cursor moves, find, clones and textForm. errorOf yields the error number and the
 * description that a call raised.
 */
#include "ErrorOf.h"
#include "TestEnv.h"
#include "store/Recordset.h"
#include "util/QvError.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <limits>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// The pieces of a record file, spelled out here (not taken from the code under test) so that each test shows
// the byte layout it relies on. All numbers are little-endian.
QByteArray i16(qint16 value)
{
    // The value is written little-endian whatever the host order is, so the bytes match the file.
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
QByteArray i32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}
QByteArray f32(float value)
{
    quint32 bits;
    // memcpy copies the float's IEEE bits into an integer, which can then be made little-endian
    // like i32.
    std::memcpy(&bits, &value, 4);
    QByteArray bytes(4, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}
QByteArray f64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}
// A blank-padded text field.
QByteArray text(const QByteArray& bytes, int width)
{
    // With truncate set, the text is padded with blanks up to width, and longer input is cut. For
    // example, text("ab", 5) gives "ab" followed by three blanks.
    return bytes.leftJustified(width, ' ', true);
}
// Identifier (3), version (single), 200 reserved zero bytes, column count.
QByteArray header(qint32 columns, const QByteArray& identifier = "qvb", float version = 210.0f)
{
    // A 3-byte identifier makes this 3 + 4 + 200 + 4 = 211 bytes. Any other length shifts every
    // later field, so callers pass exactly three bytes: "ab " is padded by hand in
    // writesTheExactLayout.
    return identifier + f32(version) + QByteArray(200, '\0') + i32(columns);
}
// One directory entry: name (36), DefinedSize, DataType.
QByteArray entry(const QByteArray& name, qint32 definedSize, qint32 type)
{
    // Each entry is 36 + 4 + 4 = 44 bytes. So a directory of n columns starts at byte 211 and ends
    // at 211 + 44n.
    return text(name, 36) + i32(definedSize) + i32(type);
}

const QDateTime march15(QDate(2024, 3, 15), QTime(14, 30, 5));
// Dates are stored as days since 1899-12-30, since serial 0.0 reads as that midnight. 2024-03-15
// is day 45366, and 14:30:05 adds 52205 / 86400 ≈ 0.6042 of a day.
const double march15Serial = 45366.0 + (14 * 3600 + 30 * 60 + 5) / 86400.0;
// This is the sentence expected in both the question box and the silent-run warning for a file of
// a newer version.
const QString newerSentence = u"Diese Datei wurde mit einer unbekannten Version von Quarvel Backup erstellt."_s;

// A table of a few rows in one text column "Name" and one integer column "Nr".
Recordset namesTable(const QStringList& names)
{
    Recordset table;
    table.appendColumn(u"Name"_s, RsType::VarChar, 20);
    table.appendColumn(u"Nr"_s, RsType::Integer, 0);
    for (const QString& name : names) {
        table.addNew();
        table.setField(u"Name"_s, name);
        // After addNew, absolutePosition is the new row's 1-based position, so the rows get Nr 1
        // to n in order.
        table.setField(u"Nr"_s, table.absolutePosition());
    }
    // moveFirst leaves the cursor on row 1, where every caller starts.
    table.moveFirst();
    return table;
}

} // namespace

class TestRecordset : public QObject {
    Q_OBJECT

private slots:
    void readsEveryTypeFromHandMadeBytes();
    void writesTheExactLayout();
    void valuesRoundTripWithTheirTypeConversions_data();
    void valuesRoundTripWithTheirTypeConversions();
    void tablesWithoutRowsOrColumns();
    void damagedFilesGiveErrors_data();
    void damagedFilesGiveErrors();
    void rowsCutShortAreReportedAndUnreadTypesDoNotMatter();
    void newerVersionAsksAndNoRefuses();
    void lowerVersionAndSilentRunsLoadWithoutAQuestion();
    void saveReplacesTheFileWhole();
    void systemErrorsAreMapped();
    void fullDiskKeepsTheOldFile();
    void cursorMovesAndFieldAccess();
    void appendColumnAddNewAndDefaults();
    void clonesShareTheRows();
    void findSearchesForwardFromTheCurrentRow_data();
    void findSearchesForwardFromTheCurrentRow();
    void findErrorsAndNoOps();
    void textForms_data();
    void textForms();
};

void TestRecordset::readsEveryTypeFromHandMadeBytes()
{
    TestEnv env;
    // Each row is 2 + 4 + 8 + 2 + 1 + 4 + 5 + 8 = 34 bytes. The widths are set by the type codes
    // 3, 6, 7, 11, 16, 20 and 512, and by the DefinedSize 5 of the text column (code 200).
    const QByteArray bytes =
        header(8) + entry("  Kurz ", 0, 3) + entry("Einfach", 0, 6) + entry("Datum", 0, 7) + entry("Ja", 0, 11) +
        entry("Byte", 0, 16) + entry("Lang", 0, 20) + entry("Text", 5, 200) +
        entry("Doppelt", 0, 512)
        // row 1
        + i16(-2) + f32(1.5f) + f64(march15Serial) + i16(-1) + "\xC8" + i32(-100000) + text("ab", 5) +
        f64(2.25)
        // row 2: a boolean stored as 1, Windows-1252 text ("M\xFCll" is "Müll")
        + i16(32767) + f32(-0.25f) + f64(0.0) + i16(1) + "\x00"_ba + i32(7) + text("M\xFCll", 5) + f64(-1e300);
    // The name "  Kurz " is read back as "Kurz" (see below), so blanks on both sides of a column
    // name are dropped.
    const QString path = env.writeFile(u"hand.qvb"_s, bytes);

    Recordset table;
    table.openFile(path, "qvb", 210.0f, *env.ctx);
    QCOMPARE(table.columnNames(), QStringList({u"Kurz"_s, u"Einfach"_s, u"Datum"_s, u"Ja"_s, u"Byte"_s, u"Lang"_s,
                                               u"Text"_s, u"Doppelt"_s}));
    QCOMPARE(table.recordCount(), 2);
    // After openFile the cursor stands on row 1.
    QCOMPARE(table.absolutePosition(), 1);

    const QList<QVariantList> expected = {
        {QVariant::fromValue<qint16>(-2), 1.5f, march15, true, 200, -100000, u"ab"_s, 2.25},
        {QVariant::fromValue<qint16>(32767), -0.25f, QDateTime(QDate(1899, 12, 30), QTime(0, 0)), true, 0, 7, u"Müll"_s,
         -1e300}};
    for (const QVariantList& row : expected) {
        for (int i = 0; i < row.size(); ++i) {
            const QVariant value = table.field(table.columnNames()[i]);
            // The meta type is checked as well, so a small integer must come back as qint16 and a
            // single as float, not merely as an equal number.
            QCOMPARE(value.metaType(), row[i].metaType());
            QCOMPARE(value, row[i]);
        }
        table.moveNext();
    }
    // Two moveNext calls past the two rows reach Eof.
    QVERIFY(table.eof());
}

void TestRecordset::writesTheExactLayout()
{
    TestEnv env;
    Recordset table;
    table.appendColumn(u"IdBackup"_s, RsType::Integer, 0);
    table.appendColumn(u"BackupFrom"_s, RsType::VarChar, 6);
    table.appendColumn(u"Checked"_s, RsType::Boolean, 0);
    table.appendColumn(u"Wann"_s, RsType::Date, 0);
    table.addNew();
    table.setField(u"IdBackup"_s, -1);
    // The column is 6 bytes wide and "/homeä" needs 7. The cut keeps "/home" and pads one blank,
    // rather than writing half of "ä".
    table.setField(u"BackupFrom"_s, u"/homeä"_s); // 7 UTF-8 bytes: the cut must not split "ä"
    table.setField(u"Checked"_s, true);
    table.setField(u"Wann"_s, march15);
    table.addNew(); // a row left without values
    const QString path = env.path(u"layout.dta"_s);
    // The identifier "ab" is written padded with a blank to three bytes, as the expected "ab "
    // shows.
    table.saveFile(path, "ab", 100.0f, env.ctx->translator);

    const QByteArray expected = header(4, "ab ", 100.0f) + entry("IdBackup", 0, 20) + entry("BackupFrom", 6, 200) +
                                entry("Checked", 0, 11) +
                                entry("Wann", 0, 7)
                                // row 1
                                + i32(-1) + "/home " + i16(-1) +
                                f64(march15Serial)
                                // row 2: no values are zero, empty text, false, date 0
                                + i32(0) + "      " + i16(0) + f64(0.0);
    QCOMPARE(TestEnv::readFile(path), expected);
}

void TestRecordset::valuesRoundTripWithTheirTypeConversions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("loaded");
    const auto small = [](qint16 v) { return QVariant::fromValue(v); };
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));

    // The columns are: type code, DefinedSize, the value given to setField, and what a save and
    // reopen yields. A small integer takes the leading number of a text ("12abc" gives 12, "
    // -1.5e2x" gives -150), and text without a number gives 0.
    QTest::addRow("smallint") << 3 << 0 << QVariant(-32768) << small(-32768);
    QTest::addRow("smallint from leading number of text") << 3 << 0 << QVariant(u"12abc"_s) << small(12);
    QTest::addRow("smallint from text with exponent") << 3 << 0 << QVariant(u" -1.5e2x"_s) << small(-150);
    QTest::addRow("smallint from text without number") << 3 << 0 << QVariant(u"abc"_s) << small(0);
    // Out-of-range values are held at the type's limit: 40000 becomes 32767, and "1e999" also
    // becomes 32767.
    QTest::addRow("smallint saturates up") << 3 << 0 << QVariant(40000) << small(32767);
    QTest::addRow("smallint saturates down") << 3 << 0 << QVariant(-1e9) << small(-32768);
    QTest::addRow("smallint from overflowing text") << 3 << 0 << QVariant(u"1e999"_s) << small(32767);
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. true is stored as -1.
    QTest::addRow("smallint rounds half to even down") << 3 << 0 << QVariant(2.5) << small(2);
    QTest::addRow("smallint rounds half to even up") << 3 << 0 << QVariant(3.5) << small(4);
    QTest::addRow("smallint from true") << 3 << 0 << QVariant(true) << small(-1);
    QTest::addRow("smallint from no value") << 3 << 0 << QVariant() << small(0);
    QTest::addRow("single") << 6 << 0 << QVariant(0.1f) << QVariant(0.1f);
    // 1e300 exceeds the float range and is held at the largest float, not turned into infinity.
    QTest::addRow("single held at its largest")
        << 6 << 0 << QVariant(1e300) << QVariant(std::numeric_limits<float>::max());
    QTest::addRow("date") << 7 << 0 << QVariant(march15) << QVariant(march15);
    QTest::addRow("date before 1899") << 7 << 0 << QVariant(QDateTime(QDate(1850, 6, 1), QTime(6, 0)))
                                      << QVariant(QDateTime(QDate(1850, 6, 1), QTime(6, 0)));
    // Date text in dd.MM.yyyy hh:mm:ss form converts. A missing value is saved as serial 0 and so
    // reads as 1899-12-30.
    QTest::addRow("date from general date text") << 7 << 0 << QVariant(u"15.03.2024 14:30:05"_s) << QVariant(march15);
    QTest::addRow("date from no value") << 7 << 0 << QVariant() << QVariant(epoch);
    QTest::addRow("boolean true") << 11 << 0 << QVariant(true) << QVariant(true);
    QTest::addRow("boolean false") << 11 << 0 << QVariant(false) << QVariant(false);
    QTest::addRow("boolean from text") << 11 << 0 << QVariant(u"True"_s) << QVariant(true);
    QTest::addRow("boolean from number") << 11 << 0 << QVariant(5) << QVariant(true);
    QTest::addRow("boolean from no value") << 11 << 0 << QVariant() << QVariant(false);
    QTest::addRow("byte") << 16 << 0 << QVariant(255) << QVariant(255);
    // A byte is held to 0..255 in both directions.
    QTest::addRow("byte saturates up") << 16 << 0 << QVariant(300) << QVariant(255);
    QTest::addRow("byte saturates down") << 16 << 0 << QVariant(-5) << QVariant(0);
    QTest::addRow("integer") << 20 << 0 << QVariant(std::numeric_limits<qint32>::min())
                             << QVariant(std::numeric_limits<qint32>::min());
    QTest::addRow("integer saturates") << 20 << 0 << QVariant(u"1e10"_s)
                                       << QVariant(std::numeric_limits<qint32>::max());
    QTest::addRow("text") << 200 << 10 << QVariant(u"Größe"_s) << QVariant(u"Größe"_s);
    // The cut counts UTF-8 bytes. "aöb" in 3 bytes keeps "a" (1) and "ö" (2). In 2 bytes "ö" no
    // longer fits, so only "a" remains.
    QTest::addRow("text cut to its bytes") << 200 << 3 << QVariant(u"aöb"_s) << QVariant(u"aö"_s);
    QTest::addRow("text cut before a character") << 200 << 2 << QVariant(u"aöb"_s) << QVariant(u"a"_s);
    // Trailing blanks are taken as padding and dropped on reading. Leading blanks stay.
    QTest::addRow("text loses trailing blanks") << 200 << 10 << QVariant(u" ab  "_s) << QVariant(u" ab"_s);
    QTest::addRow("text from number") << 200 << 10 << QVariant(0.1) << QVariant(u"0.1"_s);
    QTest::addRow("text from boolean") << 200 << 10 << QVariant(true) << QVariant(u"True"_s);
    QTest::addRow("text from no value") << 200 << 10 << QVariant() << QVariant(QString());
    QTest::addRow("double") << 512 << 0 << QVariant(1e300) << QVariant(1e300);
    QTest::addRow("double from text") << 512 << 0 << QVariant(u"3.25 kg"_s) << QVariant(3.25);
}

void TestRecordset::valuesRoundTripWithTheirTypeConversions()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, loaded);
    TestEnv env;
    Recordset table;
    // appendColumn takes the raw type code here, so codes can be tested without an RsType name.
    table.appendColumn(u"Wert"_s, type, size);
    table.addNew();
    table.setField(u"Wert"_s, stored);
    const QString path = env.path(u"values.qvb"_s);
    table.saveFile(path, "qvb", 210.0f, env.ctx->translator);

    Recordset reread;
    reread.openFile(path, "qvb", 210.0f, *env.ctx);
    QCOMPARE(reread.recordCount(), 1);
    const QVariant value = reread.field(u"Wert"_s);
    QCOMPARE(value.metaType(), loaded.metaType());
    QCOMPARE(value, loaded);
}

void TestRecordset::tablesWithoutRowsOrColumns()
{
    TestEnv env;
    const QString path = env.path(u"empty.qvb"_s);

    Recordset noRows;
    noRows.appendColumn(u"A"_s, RsType::Integer, 0);
    // The column is only described in the directory. With no rows its width never shows, and the
    // file is 211 + 2 × 44 = 299 bytes.
    noRows.appendColumn(u"Lang"_s, RsType::VarChar, 1000); // wider than the whole file
    noRows.saveFile(path, "qvb", 210.0f, env.ctx->translator);
    QCOMPARE(TestEnv::readFile(path).size(), 211 + 2 * 44);
    Recordset reread;
    reread.openFile(path, "qvb", 210.0f, *env.ctx);
    QCOMPARE(reread.columnNames(), QStringList({u"A"_s, u"Lang"_s}));
    QCOMPARE(reread.recordCount(), 0);
    reread.moveFirst();
    QVERIFY(reread.eof());

    Recordset noColumns;
    noColumns.addNew();
    // Without columns, addNew adds no row. The saved file is then just the header with a column
    // count of 0.
    noColumns.addNew();
    QCOMPARE(noColumns.recordCount(), 0);
    noColumns.saveFile(path, "qvb", 210.0f, env.ctx->translator);
    QCOMPARE(TestEnv::readFile(path), header(0));
}

void TestRecordset::damagedFilesGiveErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A stretched file is made large by QFile::resize, without writing its contents.
    QTest::addColumn<qint64>("sparseSize"); // > 0: the file is stretched to this size
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    const QString incompatible = u"Datei nicht kompatibel"_s;
    const QByteArray oneColumn = header(1) + entry("A", 0, 20);

    // Every case here but the last gives the same error and description, and each is found before
    // any row is read.
    QTest::addRow("empty file") << QByteArray() << 0LL << 8027 << incompatible;
    QTest::addRow("other identifier") << header(1, "qvx") + entry("A", 0, 20) << 0LL << 8027 << incompatible;
    QTest::addRow("identifier in other case") << header(1, "QVB") + entry("A", 0, 20) << 0LL << 8027 << incompatible;
    QTest::addRow("identifier only") << "qvb"_ba << 0LL << 8027 << incompatible;
    QTest::addRow("header cut short") << header(0).left(150) << 0LL << 8027 << incompatible;
    QTest::addRow("negative column count") << header(-1) << 0LL << 8027 << incompatible;
    QTest::addRow("column count beyond the file") << header(1000) + entry("A", 0, 20) << 0LL << 8027 << incompatible;
    // A column count that the rest of the file cannot hold, up to the largest qint32, is refused
    // in the same way.
    QTest::addRow("largest column count") << header(std::numeric_limits<qint32>::max()) << 0LL << 8027 << incompatible;
    QTest::addRow("directory cut short") << oneColumn.left(oneColumn.size() - 1) << 0LL << 8027 << incompatible;
    // A text column whose row width is negative or zero is refused, even when bytes follow the
    // directory.
    QTest::addRow("negative DefinedSize") << header(1) + entry("T", -1, 200) + "abc" << 0LL << 8027 << incompatible;
    QTest::addRow("rows of zero width") << header(1) + entry("T", 0, 200) + "x" << 0LL << 8027 << incompatible;
    // Only the header and one entry are really present, so the size alone is what is refused.
    QTest::addRow("larger than 256 MiB") << oneColumn << 256LL * 1024 * 1024 + 1 << 8027 << incompatible;
    // An unknown type code gives another error and description, met once a row has to be read.
    QTest::addRow("unknown type code") << header(2) + entry("A", 0, 20) + entry("X", 0, 99) + i32(1) + "zz" << 0LL
                                       << 8000 << u"Unerwarteter Feldtyp"_s;
}

void TestRecordset::damagedFilesGiveErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, sparseSize);
    QFETCH(int, number);
    QFETCH(QString, description);
    TestEnv env;
    const QString path = env.writeFile(u"damaged.qvb"_s, bytes);
    if (sparseSize > 0)
        QVERIFY(QFile::resize(path, sparseSize));

    Recordset table;
    QString got;
    QCOMPARE(errorOf([&] { table.openFile(path, "qvb", 210.0f, *env.ctx); }, &got), number);
    QCOMPARE(got, description);
    // No question box may appear for any of these cases.
    QVERIFY(env.ui.boxes.isEmpty()); // no question before the identifier and the header are known good
}

void TestRecordset::rowsCutShortAreReportedAndUnreadTypesDoNotMatter()
{
    TestEnv env;
    const QByteArray twoColumns = header(2) + entry("A", 0, 20) + entry("B", 0, 3);
    // A row is 4 + 2 = 6 bytes. i32(1) and i16(2) make row 1 whole, while i32(3) and one byte make
    // 5 bytes of row 2, so row 2 is the one reported.
    const QString cut = env.writeFile(u"cut.qvb"_s, twoColumns + i32(1) + i16(2) + i32(3) + "\x01"_ba);
    Recordset table;
    QString description;
    QCOMPARE(errorOf([&] { table.openFile(cut, "qvb", 210.0f, *env.ctx); }, &description), 8000);
    QCOMPARE(description, u"Die Datei ist beschädigt; Eintrag 2 konnte nicht gelesen werden."_s);
    // The partial row 2 is kept in no column: each column holds exactly one value.
    QCOMPARE(table.columnList()->columns[0]->data.size(), 1); // the complete row only, in every column
    QCOMPARE(table.columnList()->columns[1]->data.size(), 1);

    // A file without rows never reads a value of the column of unknown type.
    const QString unread = env.writeFile(u"unread.qvb"_s, header(2) + entry("A", 0, 20) + entry("X", 0, 99));
    table.openFile(unread, "qvb", 210.0f, *env.ctx);
    QCOMPARE(table.columnNames(), QStringList({u"A"_s, u"X"_s}));
    QCOMPARE(table.recordCount(), 0);
    // The unknown type never has to be written, so the save gives back the very same bytes.
    table.saveFile(unread, "qvb", 210.0f, env.ctx->translator); // no values, so the type is never needed
    QCOMPARE(TestEnv::readFile(unread), header(2) + entry("A", 0, 20) + entry("X", 0, 99));
}

void TestRecordset::newerVersionAsksAndNoRefuses()
{
    TestEnv env;
    // Version 211 is above the 210 the caller accepts, which triggers the question.
    const QString path = env.writeFile(u"neu.qvb"_s, header(1, "qvb", 211.0f) + entry("A", 0, 20) + i32(42));

    env.ui.queueAnswer(vb::No);
    Recordset table;
    QString description;
    // The answer No ends the load with this error and the newer-version sentence. The box shows
    // the path, a blank line, the sentence and the question.
    QCOMPARE(errorOf([&] { table.openFile(path, "qvb", 210.0f, *env.ctx); }, &description), 9005);
    QCOMPARE(description, newerSentence);
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].buttons, 52);
    QCOMPARE(env.ui.boxes[0].text, path + u"\r\n\r\n"_s + newerSentence + u"\r\n\r\nTrotzdem laden?"_s);

    env.ui.queueAnswer(vb::Yes);
    // With Yes the same file loads. The question is asked again, so a second box is recorded.
    table.openFile(path, "qvb", 210.0f, *env.ctx);
    QCOMPARE(env.ui.boxes.size(), 2);
    QCOMPARE(table.field(u"A"_s), QVariant(42));
}

void TestRecordset::lowerVersionAndSilentRunsLoadWithoutAQuestion()
{
    TestEnv env;
    // A version below the accepted one loads with no question at all.
    const QString older = env.writeFile(u"alt.dta"_s, header(1, "qvb", 100.0f) + entry("A", 0, 20) + i32(1));
    Recordset table;
    table.openFile(older, "qvb", 210.0f, *env.ctx);
    QCOMPARE(table.recordCount(), 1);
    QVERIFY(env.ui.boxes.isEmpty());

    // During a background run the question becomes a warning row and the file loads.
    env.ctx->run.backupRunning = true;
    env.ctx->run.silentMode = true;
    const QString newer = env.writeFile(u"neu.dta"_s, header(1, "qvb", 211.0f) + entry("A", 0, 20) + i32(2));
    table.openFile(newer, "qvb", 210.0f, *env.ctx);
    QCOMPARE(table.field(u"A"_s), QVariant(2));
    QVERIFY(env.ui.boxes.isEmpty());
    QCOMPARE(env.ui.runMessages.size(), 1);
    QCOMPARE(env.ui.runMessages[0].text, newer + u"\r\n\r\n"_s + newerSentence);
    QVERIFY(env.ui.runMessages[0].warning);
}

void TestRecordset::saveReplacesTheFileWhole()
{
    TestEnv env;
    QDir().mkpath(env.path(u"jobs"_s));
    const QString path = env.writeFile(u"jobs/job.qvb"_s, QByteArray(5000, 'x'));
    // Mode 0640 is set on the target so that the check after the save shows the permission bits
    // kept.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = env.path(u"jobs/link.qvb"_s);
    QVERIFY(QFile::link(path, link));

    Recordset table = namesTable({u"eins"_s});
    table.saveFile(link, "qvb", 210.0f, env.ctx->translator);
    QVERIFY(QFileInfo(link).isSymLink()); // written through the link, which stays
    // One row is 20 (Name) + 4 (Nr) bytes, giving 211 + 88 + 24 = 323 bytes. The old 5000 bytes
    // are gone entirely, not overwritten in front.
    QCOMPARE(TestEnv::readFile(path).size(), 211 + 2 * 44 + 20 + 4);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0640u);

    // An unknown type code is refused before anything is written.
    const QByteArray before = TestEnv::readFile(path);
    // Type 99 makes the save fail before the file is touched. The old bytes stay, and no extra
    // file remains in the folder.
    table.appendColumn(u"X"_s, 99, 0);
    QString description;
    QCOMPARE(errorOf([&] { table.saveFile(path, "qvb", 210.0f, env.ctx->translator); }, &description), 8000);
    QCOMPARE(description, u"Unerwarteter Feldtyp"_s);
    QCOMPARE(TestEnv::readFile(path), before);
    QCOMPARE(QDir(env.path(u"jobs"_s)).entryList(QDir::Files), QStringList({u"job.qvb"_s, u"link.qvb"_s}));
}

void TestRecordset::systemErrorsAreMapped()
{
    TestEnv env;
    Recordset table = namesTable({u"eins"_s});
    // A missing file and a missing folder give the same error number. Opening a folder gives the
    // error that damaged files give.
    QCOMPARE(errorOf([&] { table.openFile(env.path(u"fehlt.qvb"_s), "qvb", 210.0f, *env.ctx); }), 53);
    QCOMPARE(errorOf([&] { table.saveFile(env.path(u"kein/Ordner.qvb"_s), "qvb", 210.0f, env.ctx->translator); }), 53);
    QCOMPARE(errorOf([&] { table.openFile(env.path(), "qvb", 210.0f, *env.ctx); }), 8000); // a folder
}

void TestRecordset::fullDiskKeepsTheOldFile()
{
    TestEnv env;
    const QString mountPoint = env.path(u"klein"_s);
    QDir().mkpath(mountPoint);
    // Without the privilege to mount, the test is skipped rather than failed.
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("mounting a small tmpfs is not permitted here");
    // The scope guard detaches the mount when the test ends, even after a failed check.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });

    const QString path = mountPoint + u"/job.qvb"_s;
    Recordset small = namesTable({u"alt"_s});
    small.saveFile(path, "qvb", 210.0f, env.ctx->translator);
    const QByteArray old = TestEnv::readFile(path);

    // 5000 rows of 24 bytes are 120000 bytes, which cannot fit in 64 KiB. The save must fail and
    // leave the old file exactly as it was, with no other file beside it.
    Recordset large = namesTable(QStringList(5000, u"neu"_s)); // 120 kB on a 64 kB disk
    QString description;
    QCOMPARE(errorOf([&] { large.saveFile(path, "qvb", 210.0f, env.ctx->translator); }, &description), 112);
    QVERIFY(!description.isEmpty());
    QCOMPARE(TestEnv::readFile(path), old);
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), QStringList(u"job.qvb"_s));
}

void TestRecordset::cursorMovesAndFieldAccess()
{
    Recordset table = namesTable({u"a"_s, u"b"_s, u"c"_s});
    // Column names are matched ignoring case. An unknown name gives an invalid QVariant, not an
    // error.
    QCOMPARE(table.field(u"NAME"_s), QVariant(u"a"_s)); // names without regard to case
    QCOMPARE(table.field(u"fehlt"_s), QVariant());
    // movePrevious from row 1 reaches Bof at position 0 and stays there when called again.
    table.movePrevious();
    QVERIFY(table.bof());
    QCOMPARE(table.absolutePosition(), 0);
    table.movePrevious(); // stays at Bof
    QCOMPARE(table.absolutePosition(), 0);
    // At Bof, setField does nothing and field returns the column's default, unlike Eof, which
    // raises an error.
    table.setField(u"Name"_s, u"x"_s);            // ignored outside the rows
    QCOMPARE(table.field(u"Name"_s), QVariant()); // before the first row: the column's default (none)

    table.moveLast();
    // With 3 rows, moveLast gives position 3. Eof is position 4, which is count + 1, and moveNext
    // stays there.
    QCOMPARE(table.absolutePosition(), 3);
    table.moveNext();
    QVERIFY(table.eof());
    table.moveNext(); // stays at Eof
    QCOMPARE(table.absolutePosition(), 4);
    QString description;
    QCOMPARE(errorOf([&] { table.field(u"Name"_s); }, &description), 8000);
    QCOMPARE(description, u"End of File"_s);
    table.deleteRow(); // nothing to delete at Eof
    QCOMPARE(table.recordCount(), 3);

    table.setAbsolutePosition(2);
    // After deleting row 2 the cursor stays at position 2, which now holds the former row 3.
    table.deleteRow();
    QCOMPARE(table.recordCount(), 2);
    QCOMPARE(table.absolutePosition(), 2);
    QCOMPARE(table.field(u"Name"_s), QVariant(u"c"_s)); // the following row moved up
    QCOMPARE(table.field(u"Nr"_s), QVariant(3));
    // Deleting what is now the last row leaves the cursor past the end, at Eof.
    table.deleteRow();
    QVERIFY(table.eof());

    const RecordsetColumn& nr = *table.columnList()->columns[1];
    QCOMPARE(nr.value(0), QVariant(1));
    // RecordsetColumn::value outside its rows, at 5 or at -1, gives the zero of the column's type:
    // qint32 0 for Integer and an empty QString for VarChar.
    QCOMPARE(nr.value(5), QVariant::fromValue<qint32>(0)); // missing rows give the type's zero
    QCOMPARE(table.columnList()->columns[0]->value(-1), QVariant(QString()));
}

void TestRecordset::appendColumnAddNewAndDefaults()
{
    Recordset table = namesTable({u"a"_s, u"b"_s});
    // The fourth argument is the default. Rows that already exist read it for the new column.
    table.appendColumn(u"Neu"_s, RsType::Boolean, 0, true);
    table.moveLast();
    QCOMPARE(table.field(u"Neu"_s), QVariant(true)); // existing rows get the default

    // The same name in another case changes type, size and default but keeps the values.
    table.appendColumn(u"nr"_s, RsType::Double, 8, -1);
    QCOMPARE(table.columnNames(), QStringList({u"Name"_s, u"Nr"_s, u"Neu"_s}));
    QCOMPARE(table.columnList()->columns[1]->dataType, RsType::Double);
    QCOMPARE(table.columnList()->columns[1]->definedSize, 8);
    QCOMPARE(table.field(u"Nr"_s), QVariant(2));

    // The new row is row 3, since the table had two rows. Its fields read as invalid, and the
    // defaults apply only to rows that existed when a column was added.
    table.addNew(); // a new row holds no values, not the defaults
    QCOMPARE(table.absolutePosition(), 3);
    QCOMPARE(table.field(u"Nr"_s), QVariant());
    QCOMPARE(table.field(u"Neu"_s), QVariant());
    QCOMPARE(table.columnDefaultValue(u"Nr"_s), QVariant(-1));

    Recordset types;
    // These are the defaults when none is given. Date alone has no zero value here, although a
    // saved empty date reads back as 1899-12-30.
    const QList<std::pair<int, QVariant>> typeDefaults = {{3, QVariant::fromValue<qint16>(0)},
                                                          {6, QVariant(0.0f)},
                                                          {7, QVariant()},
                                                          {11, QVariant(false)},
                                                          {16, QVariant(0)},
                                                          {20, QVariant::fromValue<qint32>(0)},
                                                          {200, QVariant(QString())},
                                                          {512, QVariant(0.0)}};
    for (const auto& [type, zero] : typeDefaults) {
        const QString name = u"T"_s + QString::number(type);
        types.appendColumn(name, type, 0);
        QCOMPARE(types.columnDefaultValue(name).metaType(), zero.metaType());
        QCOMPARE(types.columnDefaultValue(name), zero);
    }
    QCOMPARE(types.columnDefaultValue(u"fehlt"_s), QVariant());
}

void TestRecordset::clonesShareTheRows()
{
    Recordset table = namesTable({u"a"_s, u"b"_s, u"c"_s});
    table.moveLast();
    const std::unique_ptr<Recordset> clone = table.clone();
    // A clone starts at row 1, not at the source's position 3.
    QCOMPARE(clone->absolutePosition(), 1);

    clone->setAbsolutePosition(3);
    clone->setField(u"Name"_s, u"C"_s);
    // Clones share the row storage, so a write through one cursor shows in the other.
    QCOMPARE(table.field(u"Name"_s), QVariant(u"C"_s));

    clone->setAbsolutePosition(1);
    // After the delete only 2 rows remain, so the table's position 3 is now Eof.
    clone->deleteRow(); // the other cursor keeps its position, so it now names what followed
    QCOMPARE(table.absolutePosition(), 3);
    QVERIFY(table.eof());
    table.moveLast();
    QCOMPARE(table.field(u"Name"_s), QVariant(u"C"_s));
    table.addNew();
    // A row added through the table is counted by the clone too.
    QCOMPARE(clone->recordCount(), 3);

    Recordset adopter;
    // Passing columnList adopts the existing rows. Row "a" was deleted above, so the first row is
    // now "b".
    adopter.clone(table.columnList());
    adopter.moveFirst();
    QCOMPARE(adopter.field(u"Name"_s), QVariant(u"b"_s));
}

void TestRecordset::findSearchesForwardFromTheCurrentRow_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("criterion");
    // The table has 6 rows, so position 7 is Eof.
    QTest::addColumn<int>("found"); // the position afterwards; 7 = Eof

    QTest::addRow("text from the first row") << 1 << u"Name=b"_s << 2;
    QTest::addRow("blanks around name and value") << 1 << u"  name =  b "_s << 2;
    // The search starts at the current row, includes it, and goes forward. Rows before the start
    // are never looked at.
    QTest::addRow("from row 3 rows 1 and 2 are not seen") << 3 << u"Name=a"_s << 7;
    QTest::addRow("from row 3 a later match") << 3 << u"Name=b"_s << 5;
    QTest::addRow("the current row itself") << 2 << u"Name=b"_s << 2;
    QTest::addRow("case-sensitive") << 1 << u"Name=B"_s << 7;
    // From Bof (position 0) the search starts at row 1.
    QTest::addRow("at Bof from row 1") << 0 << u"Name=a"_s << 1;
    QTest::addRow("number in plain form") << 1 << u"Nr=4"_s << 4;
    // Only row 6 holds an empty name, so "Name=" finds it.
    QTest::addRow("empty value matches an empty text") << 1 << u"Name="_s << 6;
    // Only the first "=" splits the criterion. "Name==x" therefore looks for the value "=x", which
    // is row 3.
    QTest::addRow("only the first equals sign separates") << 1 << u"Name==x"_s << 3;
    QTest::addRow("boolean") << 1 << u"Gerade=True"_s << 2;
    // Row 3 gets march15 itself (offset 0 days), and the criterion gives it in dd.MM.yyyy hh:mm:ss
    // form.
    QTest::addRow("date") << 1 << u"Wann=15.03.2024 14:30:05"_s << 3;
    QTest::addRow("no match ends at Eof") << 1 << u"Name=zzz"_s << 7;
}

void TestRecordset::findSearchesForwardFromTheCurrentRow()
{
    QFETCH(int, start);
    QFETCH(QString, criterion);
    QFETCH(int, found);
    // Row 3 is "=x" and row 6 is empty, for the separator and empty-value cases.
    Recordset table = namesTable({u"a"_s, u"b"_s, u"=x"_s, u"d"_s, u"b"_s, QString()});
    table.appendColumn(u"Gerade"_s, RsType::Boolean, 0);
    table.appendColumn(u"Wann"_s, RsType::Date, 0);
    for (int row = 1; row <= table.recordCount(); ++row) {
        table.setAbsolutePosition(row);
        // Even rows get true and odd rows false, so "Gerade=True" first matches row 2.
        table.setField(u"Gerade"_s, row % 2 == 0);
        table.setField(u"Wann"_s, march15.addDays(row - 3));
    }
    table.setAbsolutePosition(start);
    table.find(criterion);
    QCOMPARE(table.absolutePosition(), found);
}

void TestRecordset::findErrorsAndNoOps()
{
    Recordset table = namesTable({u"a"_s, u"b"_s});
    table.setAbsolutePosition(2);
    // A criterion without "=" leaves the cursor where it was and raises nothing.
    table.find(u"Name"_s); // no equals sign: nothing happens
    QCOMPARE(table.absolutePosition(), 2);
    QString description;
    // An unknown column raises an error whose description names the column.
    QCOMPARE(errorOf([&] { table.find(u"Fehlt=a"_s); }, &description), 8000);
    QVERIFY(description.contains(u"Fehlt"_s));
}

void TestRecordset::textForms_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::addRow("no value") << QVariant() << QString();
    QTest::addRow("integer") << QVariant(-1234567) << u"-1234567"_s;
    QTest::addRow("small integer") << QVariant::fromValue<qint16>(-5) << u"-5"_s;
    QTest::addRow("byte") << QVariant::fromValue<quint8>(200) << u"200"_s;
    // A single prints in its shortest form, "0.1", not with the digits of its double widening.
    QTest::addRow("single shortest") << QVariant(0.1f) << u"0.1"_s;
    // A whole double prints without a decimal point.
    QTest::addRow("double whole") << QVariant(1234567.0) << u"1234567"_s;
    QTest::addRow("double with point") << QVariant(-2.5) << u"-2.5"_s;
    QTest::addRow("true") << QVariant(true) << u"True"_s;
    QTest::addRow("false") << QVariant(false) << u"False"_s;
    QTest::addRow("date and time") << QVariant(march15) << u"15.03.2024 14:30:05"_s;
    // A date at midnight prints without its time part.
    QTest::addRow("date at midnight") << QVariant(QDateTime(QDate(2024, 3, 15), QTime(0, 0))) << u"15.03.2024"_s;
    QTest::addRow("text") << QVariant(u"Text"_s) << u"Text"_s;
}

void TestRecordset::textForms()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(Recordset::textForm(value), expected);
}

QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
