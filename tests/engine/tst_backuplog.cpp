/*
 * Tests the run log written by BackupLog. A run opens the log with the job's path, and its lines
 * gather in ctx.run.logBuffer: item lines, messages from showMessage, the cancel line and, when
 * each file is logged, the stored names. writeFooter then writes the header, the counts and the
 * buffer to a file in the log folder, named after the start time. printIfWanted and mailIfWanted
 * pass that file to a LogPrinter or LogMailer, here recording classes, when the job and the
 * settings ask for it. TestEnv's clock starts at 15.03.2024 14:30:05, which fixes every name and
 * time below.
 */
#include "OtherUser.h"
#include "TestEnv.h"

#include "engine/BackupLog.h"
#include "engine/HistorizedVersions.h"
#include "engine/LogMailer.h"
#include "engine/LogPrinter.h"
#include "engine/ShowMessage.h"
#include "engine/StoredFilesList.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "util/DateFormats.h"
#include "util/TextCodec.h"

#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Records each mail in the order sent instead of sending it.
class RecordingMailer final : public LogMailer {
public:
    struct Mail {
        QString body, subject, to;
    };
    QList<Mail> mails;
    void sendMail(const QString& body, const QString& subject, const QString& mailTo) override
    {
        mails.append({body, subject, mailTo});
    }
};

// Records the printed lines; available decides whether beginDocument succeeds, and documents
// counts only the successful starts.
class RecordingPrinter final : public LogPrinter {
public:
    bool available = true;
    int documents = 0;
    bool ended = false;
    QStringList lines;
    bool beginDocument() override
    {
        documents += available ? 1 : 0;
        return available;
    }
    void printLine(const QString& text) override { lines << text; }
    void endDocument() override { ended = true; }
};

void setSetting(AppContext& ctx, const QString& name, qint32 value)
{
    // Writes a whole-number setting under the settings key, where the decisions below read it.
    ctx.registry.setDwordValue(ctx.registry.settingsRoot(), RegKeys::Settings, name, value);
}

void setTextSetting(AppContext& ctx, const QString& name, const QString& value)
{
    ctx.registry.setTextValue(ctx.registry.settingsRoot(), RegKeys::Settings, name, value);
}

// A job with one item and, when properties are given, a properties row.
void makeJob(AppContext& ctx, const QStringList& properties = {}, const QString& ownRecipient = {})
{
    Recordset& table = *ctx.job.table;
    // The job columns must exist before an item can be added.
    JobItems::appendJobColumns(table);
    JobItem item;
    item.backupFrom = u"/home/a/Daten/"_s;
    item.backupTo = u"/media/a/STICK/"_s;
    JobItems::addItem(table, item);
    // Properties come in name, value pairs, so {"LOGMAIL", "1", "LOGPRINT", "1"} sets two; the
    // check i + 1 < size ignores a trailing name without a value.
    for (qsizetype i = 0; i + 1 < properties.size(); i += 2)
        setTaskProperty(table, properties[i], properties[i + 1]);
    // A job's own recipient also turns mailing on, and is stored in sOption2, where the mail test
    // later clears it.
    if (!ownRecipient.isEmpty()) {
        setTaskProperty(table, u"LOGMAIL"_s, u"1"_s);
        table.setField(JobColumn::sOption2, ownRecipient);
    }
}

QStringList fileLines(const QString& path)
{
    // The text is split on line feeds after decoding, so a file ending in a line break gives a
    // last empty element.
    return TextCodec::decode(TestEnv::readFile(path)).split(u'\n');
}

void startRun(AppContext& ctx)
{
    // Both flags are set, because with logging off nothing reaches the buffer, as
    // nothingIsBufferedWithoutLogging shows.
    ctx.run.backupRunning = true;
    ctx.run.loggingActive = true;
}
} // namespace

class TestBackupLog : public QObject {
    Q_OBJECT

private slots:
    void runWithoutMessagesWritesHeaderItemsAndFooter();
    void footerCountsErrorsAndKeepsMessages();
    void nothingIsBufferedWithoutLogging();
    void secondRunInTheSameSecondAppends();
    void logFolderFromSetting();
    void unusableFolderSkipsEveryWriteWithAWarning();
    void logNameMakesDateSafe();
    void fileNameDatesByLocale_data();
    void fileNameDatesByLocale();
    void addFileToList_data();
    void addFileToList();
    void storedFilesKeepTheFirstThousand();
    void printAndMailDecisions_data();
    void printAndMailDecisions();
    void mailsTheWholeLogToTheRightRecipient();
    void printsEveryLineInPieces();
    void printWrapped_data();
    void printWrapped();
    void aLinkPlantedAtTheLogsNameIsNeverFollowed();
    void aRelativeLogFolderIsRefused();
    void namesCannotForgeLines_data();
    void namesCannotForgeLines();
};

void TestBackupLog::runWithoutMessagesWritesHeaderItemsAndFooter()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    startRun(ctx);
    // open must clear whatever an earlier run left in the buffer.
    ctx.run.logBuffer = u"left over from before"_s;

    BackupLog log;
    log.open(ctx, u"/home/a/Aufträge/Täglich.qvb"_s);
    QVERIFY(ctx.run.logBuffer.isEmpty());
    BackupLog::addItemLines(ctx, u"/home/a/Daten/"_s, u"/media/a/STICK/Daten/"_s);
    BackupLog::addItemLines(ctx, u"/home/a/Bilder/"_s, u"/media/a/STICK/Bilder/"_s);
    // 14:30:05 plus 125 s is 14:32:10, shown to the minute as 14:32.
    env.clock.advanceSecs(125);
    ctx.run.backedUpFiles = 12;
    ctx.run.filesWalked = 40;
    // Checked files are those walked minus those excluded: 40 − 3 gives the 37 below.
    ctx.run.filesExcluded = 3;
    log.writeFooter(ctx);

    // The name is the start time with dashes in place of colons.
    QCOMPARE(log.filePath(), env.path(u"data/Quarvel Software/LOG/15.03.2024 14-30-05.txt"_s));
    const QStringList expected{
        u"Sicherung vom "_s + DateFormats::longDate(QDate(2024, 3, 15)) + u" 14:30: Täglich.qvb"_s,
        QString(),
        u"Gestartet : 15.03.2024 14:30"_s,
        u"Beendet   : 15.03.2024 14:32"_s,
        QString(),
        u"Fehler: Keine"_s,
        QString(),
        u"Anzahl gesicherte Dateien: 12"_s,
        u"Anzahl geprüfte Dateien: 37"_s,
        QString(),
        u"Quelle: /home/a/Daten/"_s,
        u"Ziel: /media/a/STICK/Daten/"_s,
        QString(),
        u"Quelle: /home/a/Bilder/"_s,
        u"Ziel: /media/a/STICK/Bilder/"_s,
        QString(),
        QString(), // after the last line break
    };
    QCOMPARE(fileLines(log.filePath()), expected);
    QVERIFY(ctx.run.logBuffer.isEmpty());
}

void TestBackupLog::footerCountsErrorsAndKeepsMessages()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    startRun(ctx);
    BackupLog log;
    log.open(ctx, u"job.qvb"_s);
    env.clock.advanceSecs(60);
    // The tab and the line break each become a blank, so the message keeps to one line.
    showMessage(ctx, {.text = u"Datei\tgesperrt:\r\n/home/a/x"_s, .buttons = vb::Exclamation});
    // Information messages are logged as well.
    showMessage(ctx, {.text = u"Nur zur Info"_s, .buttons = vb::Information});
    env.clock.advanceSecs(1);
    BackupLog::addCancelLine(ctx);
    ++ctx.run.backupErrors; // the run counts the cancel
    log.writeFooter(ctx);

    const QStringList lines = fileLines(log.filePath());
    // Two errors: the cancel counted by hand, and one from the messages.
    QCOMPARE(lines.value(5), u"Fehler: 2"_s);
    // From index 9 on come a blank line, each message with its time under a ">>>" mark, a blank
    // line, and the empty piece after the final break.
    QCOMPARE(lines.mid(9),
             (QStringList{QString(), u">>> 14:31:05: Datei gesperrt: /home/a/x"_s, u">>> 14:31:05: Nur zur Info"_s,
                          u">>> 14:31:06: Abbruch durch Benutzer"_s, QString(), QString()}));
}

void TestBackupLog::nothingIsBufferedWithoutLogging()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    ctx.run.backupRunning = true;
    ctx.run.loggingActive = false;
    BackupLog::addItemLines(ctx, u"/a/"_s, u"/b/"_s);
    BackupLog::addCancelLine(ctx);
    showMessage(ctx, {.text = u"x"_s, .buttons = vb::Exclamation});
    BackupLog log;
    StoredFilesList files;
    log.addFileToList(ctx.run, files, u"/a/x.txt"_s, 3);
    QCOMPARE(ctx.run.logBuffer, QString());
    QCOMPARE(files.entries().size(), 1); // the list of stored files does not depend on the log
}

void TestBackupLog::secondRunInTheSameSecondAppends()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    startRun(ctx);
    for (const QString& job : {u"eins.qvb"_s, u"zwei.qvb"_s}) {
        BackupLog log;
        // Both runs start in the same second, so they share one file name and the second run
        // appends to it.
        log.open(ctx, job);
        log.writeFooter(ctx);
    }
    const QStringList lines = fileLines(BackupLog::logFolder(ctx) + u"15.03.2024 14-30-05.txt"_s);
    // A run without items or messages takes nine lines, plus the empty piece after the last break,
    // so the second title sits at index 9.
    QCOMPARE(lines.size(), 2 * 9 + 1);
    QVERIFY(lines[0].endsWith(u": eins.qvb"_s));
    QVERIFY(lines[9].endsWith(u": zwei.qvb"_s));
}

void TestBackupLog::logFolderFromSetting()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    startRun(ctx);
    // The default folder always ends with "/", so a file name can be appended directly.
    QCOMPARE(BackupLog::logFolder(ctx), env.path(u"data/Quarvel Software/LOG/"_s));

    setTextSetting(ctx, u"LogfilePath"_s, env.path(u"logs/neu/tief"_s)); // no closing "/", missing levels
    // The closing "/" is added, and the missing levels are created when the log is written below.
    QCOMPARE(BackupLog::logFolder(ctx), env.path(u"logs/neu/tief/"_s));
    BackupLog log;
    log.open(ctx, u"job.qvb"_s);
    log.writeFooter(ctx);
    QCOMPARE(log.filePath(), env.path(u"logs/neu/tief/15.03.2024 14-30-05.txt"_s));
    // Nine lines plus the empty piece after them.
    QCOMPARE(fileLines(log.filePath()).size(), 10);
}

void TestBackupLog::unusableFolderSkipsEveryWriteWithAWarning()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    makeJob(ctx, {u"LOGMAIL"_s, u"1"_s, u"LOGPRINT"_s, u"1"_s});
    startRun(ctx);
    const QString blocker = env.writeFile(u"blocker"_s, "a file, not a folder");
    // A folder below a plain file can never be created.
    setTextSetting(ctx, u"LogfilePath"_s, blocker + u"/logs"_s);

    BackupLog log;
    log.open(ctx, u"job.qvb"_s);
    BackupLog::addItemLines(ctx, u"/a/"_s, u"/b/"_s);
    log.writeFooter(ctx);
    // The buffer is emptied even though nothing could be written.
    QVERIFY(ctx.run.logBuffer.isEmpty());
    QVERIFY(!QFile::exists(log.filePath()));

    RecordingPrinter printer;
    RecordingMailer mailer;
    log.printIfWanted(ctx, printer);
    log.mailIfWanted(ctx, mailer);
    // The job asks for both printing and mailing, yet neither happens without a file.
    QCOMPARE(printer.documents, 0);
    QVERIFY(mailer.mails.isEmpty());
    // No dialog box appears; the reason goes to the run messages and names the unusable path.
    QVERIFY(env.ui.boxes.isEmpty());
    QCOMPARE(env.ui.runMessages.size(), 1); // the run goes on and says why it has no log
    QVERIFY2(env.ui.runMessages[0].text.startsWith(u"Das Protokoll kann nicht geschrieben werden: "_s + blocker),
             qPrintable(env.ui.runMessages[0].text));
}

// Registered a second time in an American locale (QV_EXPECT_SLASH_DATE set): its month-day-year dates would
// not sort, so log names take the ISO date there.
void TestBackupLog::logNameMakesDateSafe()
{
    const QDateTime start(QDate(2024, 3, 15), QTime(21, 5, 7));
    const QString name = BackupLog::logFileName(start);
    if (qEnvironmentVariableIsSet("QV_EXPECT_SLASH_DATE")) {
        // Here the locale's short date uses slashes, so the name falls back to the ISO form.
        QVERIFY(DateFormats::shortDate(start.date()).contains(u'/'));
        QCOMPARE(name, u"2024-03-15 21-05-07.txt"_s);
    } else {
        // Elsewhere the name uses the short date and a time with dashes: 21:05:07 becomes
        // 21-05-07.
        QCOMPARE(name, u"15.03.2024 21-05-07.txt"_s);
    }
}

// File-name dates by locale: the locale's own form where it is numeric, day-month-year or year-month-day, and
// 24-hour; ISO elsewhere. Every name made is recognised as a version's stamp, whatever the locale now.
void TestBackupLog::fileNameDatesByLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // German and British keep their own numeric day-month-year form with a 24-hour time.
    QTest::addRow("German") << u"de_DE"_s << u"15.03.2024 21:05:07"_s;
    QTest::addRow("British") << u"en_GB"_s << u"15/03/2024 21:05:07"_s;
    // Japanese gets ISO because its time is in words; Chinese, numeric year-month-day with 24
    // hours, keeps its slashes and unpadded month and day.
    QTest::addRow("Japanese, time in words") << u"ja_JP"_s << u"2024-03-15 21:05:07"_s;
    QTest::addRow("Chinese") << u"zh_CN"_s << u"2024/3/15 21:05:07"_s;
    // 12-hour clocks and non-Latin digits lead to ISO.
    QTest::addRow("American, 12-hour") << u"en_US"_s << u"2024-03-15 21:05:07"_s;
    QTest::addRow("Korean, 12-hour") << u"ko_KR"_s << u"2024-03-15 21:05:07"_s;
    QTest::addRow("Egyptian Arabic digits") << u"ar_EG"_s << u"2024-03-15 21:05:07"_s;
}

void TestBackupLog::fileNameDatesByLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const QLocale chosen(locale);
    QCOMPARE(DateFormats::fileNameDate(QDateTime(QDate(2024, 3, 15), QTime(21, 5, 7)), chosen), expected);
    // At midnight only the date is used, which is the text before the first blank.
    QCOMPARE(DateFormats::fileNameDate(QDateTime(QDate(2024, 3, 15), QTime(0, 0)), chosen),
             expected.section(u' ', 0, 0));
    QString stamp = expected; // as a version's name carries it
    // Colons and slashes become dashes, as in a version's name: "15/03/2024 21:05:07" gives
    // "15-03-2024 21-05-07".
    stamp.replace(u':', u'-').replace(u'/', u'-');
    // The stamp must still be recognised with a letter following it.
    QVERIFY(isHistorizedCopyName(u"/b/Bericht_"_s + stamp + u"A.txt"_s));
}

void TestBackupLog::addFileToList_data()
{
    QTest::addColumn<int>("eachFile");
    QTest::addColumn<QString>("buffer");
    // With each file logged, every name is added after a line feed, relative to the source folder.
    QTest::addRow("every file logged") << 1 << u"\nsub/x.txt\ny.txt"_s;
    QTest::addRow("files not logged") << 0 << QString();
}

void TestBackupLog::addFileToList()
{
    QFETCH(int, eachFile);
    QFETCH(QString, buffer);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    setSetting(ctx, u"LoggingEachFile"_s, eachFile);
    startRun(ctx);
    BackupLog log;
    log.open(ctx, u"job.qvb"_s);
    StoredFilesList files;
    const QString source = u"/home/a/Daten/"_s;
    // The last argument is the length of the source prefix cut from the path: "/home/a/Daten/" has
    // 14 characters, which leaves "sub/x.txt".
    log.addFileToList(ctx.run, files, source + u"sub/x.txt"_s, source.size());
    log.addFileToList(ctx.run, files, source + u"y.txt"_s, source.size());
    QCOMPARE(ctx.run.logBuffer, buffer);
    // The stored list takes both files in either row.
    QCOMPARE(files.entries().size(), 2);
    QCOMPARE(files.entries()[0].name, u"x.txt"_s);
    // The folder is kept without its closing "/".
    QCOMPARE(files.entries()[0].folder, u"/home/a/Daten/sub"_s);
}

void TestBackupLog::storedFilesKeepTheFirstThousand()
{
    StoredFilesList files;
    for (int i = 1; i <= 1000; ++i)
        files.add(u"/d/f"_s + QString::number(i));
    // Exactly 1000 entries fit without setting moreFiles.
    QCOMPARE(files.entries().size(), 1000);
    QVERIFY(!files.moreFiles());
    // The 1001st entry is dropped and only sets moreFiles, so f1000 stays last.
    files.add(u"/d/f1001"_s);
    QCOMPARE(files.entries().size(), 1000);
    QVERIFY(files.moreFiles());
    QCOMPARE(files.entries().last().name, u"f1000"_s);

    // clear resets both the entries and the flag.
    files.clear();
    QVERIFY(files.entries().isEmpty());
    QVERIFY(!files.moreFiles());
    files.add(u"/rootfile"_s);
    // A file at the root gets "/" as its folder.
    QCOMPARE(files.entries()[0].folder, u"/"_s);
}

void TestBackupLog::printAndMailDecisions_data()
{
    // jobValue: LOGPRINT and LOGMAIL of the job ("" = no properties row); settings -1 = not set.
    QTest::addColumn<QString>("jobValue");
    QTest::addColumn<int>("onSetting");
    QTest::addColumn<int>("alwaysSetting");
    QTest::addColumn<int>("errors");
    QTest::addColumn<bool>("wanted");
    // With no job request and no settings nothing is wanted, errors or not.
    QTest::addRow("nothing asked") << QString() << -1 << -1 << 3 << false;
    // The job's request alone is enough, and with no always setting it holds whatever the error
    // count.
    QTest::addRow("job asks, always by default") << u"1"_s << -1 << -1 << 0 << true;
    // With the job at 0, the on setting decides: 1 wants it, and 0 does not, even with errors.
    QTest::addRow("job says 0, setting on") << u"0"_s << 1 << -1 << 0 << true;
    QTest::addRow("job says 0, setting off") << u"0"_s << 0 << 1 << 5 << false;
    // With the always setting at 0, printing and mailing are wanted only when the run had errors.
    QTest::addRow("only on errors, none") << u"1"_s << -1 << 0 << 0 << false;
    QTest::addRow("only on errors, some") << u"1"_s << -1 << 0 << 2 << true;
    // The setting alone is enough, even without a properties row.
    QTest::addRow("setting only, no job row") << QString() << 1 << 0 << 1 << true;
}

void TestBackupLog::printAndMailDecisions()
{
    QFETCH(QString, jobValue);
    QFETCH(int, onSetting);
    QFETCH(int, alwaysSetting);
    QFETCH(int, errors);
    QFETCH(bool, wanted);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    makeJob(ctx, jobValue.isEmpty() ? QStringList() : QStringList{u"LOGPRINT"_s, jobValue, u"LOGMAIL"_s, jobValue});
    // The same values go to both the print pair and the mail pair, so both decisions are checked
    // against one expectation.
    for (const auto& [on, always] : {std::pair(u"LogFilePrint"_s, u"LogFilePrintAlways"_s),
                                     std::pair(u"LogFileEmail"_s, u"LogFileEmailAlways"_s)}) {
        // -1 leaves the setting unset.
        if (onSetting >= 0)
            setSetting(ctx, on, onSetting);
        if (alwaysSetting >= 0)
            setSetting(ctx, always, alwaysSetting);
    }
    ctx.run.backupErrors = errors;
    QCOMPARE(BackupLog::wantsPrint(ctx), wanted);
    QCOMPARE(BackupLog::wantsMail(ctx), wanted);
}

void TestBackupLog::mailsTheWholeLogToTheRightRecipient()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    makeJob(ctx, {}, u"job@example.org"_s);
    setTextSetting(ctx, u"LogFileEmailTo"_s, u"alle@example.org"_s);
    startRun(ctx);
    BackupLog log;
    log.open(ctx, u"/jobs/Büro.qvb"_s);
    BackupLog::addItemLines(ctx, u"/home/a/Daten/"_s, u"/mnt/nas/"_s);
    log.writeFooter(ctx);

    RecordingMailer mailer;
    log.mailIfWanted(ctx, mailer);
    QCOMPARE(mailer.mails.size(), 1);
    // The body is the whole written file, and the subject is its first line, ending with the job
    // file's name.
    const QString content = TextCodec::decode(TestEnv::readFile(log.filePath()));
    QCOMPARE(mailer.mails[0].body, content);
    QCOMPARE(mailer.mails[0].subject, content.section(u'\n', 0, 0));
    QVERIFY(mailer.mails[0].subject.endsWith(u": Büro.qvb"_s));
    // The job's own recipient comes before the setting's recipients.
    QCOMPARE(mailer.mails[0].to, u"job@example.org"_s);

    // Without the job's own address the setting's recipients get it.
    ctx.job.table->setField(JobColumn::sOption2, QString());
    // A second call sends the log again.
    log.mailIfWanted(ctx, mailer);
    QCOMPARE(mailer.mails.size(), 2);
    QCOMPARE(mailer.mails[1].to, u"alle@example.org"_s);
}

void TestBackupLog::printsEveryLineInPieces()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    makeJob(ctx, {u"LOGPRINT"_s, u"1"_s});
    startRun(ctx);
    BackupLog log;
    log.open(ctx, u"job.qvb"_s);
    const QString longSource = u"/home/a/"_s + QString(120, u'x') + u'/';
    BackupLog::addItemLines(ctx, longSource, u"/mnt/nas/"_s);
    log.writeFooter(ctx);

    RecordingPrinter printer;
    log.printIfWanted(ctx, printer);
    QCOMPARE(printer.documents, 1);
    QVERIFY(printer.ended);
    QStringList fileText = fileLines(log.filePath());
    fileText.removeLast();                               // the empty piece after the last line break
    // The printed lines are the file's lines without the empty last piece, plus one more for the
    // wrapped line.
    QCOMPARE(printer.lines.size(), fileText.size() + 1); // the long line takes two printed lines
    // The cut comes after 90 characters, "Quelle: /home/a/" (16) plus 74 x's; the remaining 46 x's
    // and the "/" make 47.
    const qsizetype at = printer.lines.indexOf(u"Quelle: /home/a/"_s + QString(74, u'x'));
    QVERIFY(at > 0);
    QCOMPARE(printer.lines[at + 1], QString(46, u'x') + u'/');
    QCOMPARE(printer.lines.first(), fileText.first());
    for (const QString& line : std::as_const(printer.lines))
        QVERIFY(line.size() <= LogPrinter::PieceLength);

    RecordingPrinter missing;
    missing.available = false;
    // When no document can begin, nothing is printed and endDocument is not called.
    log.printIfWanted(ctx, missing);
    QVERIFY(missing.lines.isEmpty());
    QVERIFY(!missing.ended);
}

void TestBackupLog::printWrapped_data()
{
    const QString ninety(90, u'a');
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("printed");
    // An empty line still prints one empty piece.
    QTest::addRow("empty line") << QString() << QStringList{QString()};
    // Leading blanks are dropped and trailing ones kept.
    QTest::addRow("leading blanks") << u"   abc  "_s << QStringList{u"abc  "_s};
    QTest::addRow("exactly 90") << ninety << QStringList{ninety};
    QTest::addRow("91") << ninety + u'b' << QStringList{ninety, u"b"_s};
    // Blanks at the start of the next piece are dropped as well.
    QTest::addRow("blanks after the cut") << ninety + u"   b"_s << QStringList{ninety, u"b"_s};
    // 180 blanks fill two pieces of 90, each printed empty once its blanks are dropped, and then
    // comes "x".
    QTest::addRow("only blanks then text") << QString(180, u' ') + u'x' << QStringList{QString(), QString(), u"x"_s};
}

void TestBackupLog::printWrapped()
{
    QFETCH(QString, line);
    QFETCH(QStringList, printed);
    RecordingPrinter printer;
    // printWrapped comes from LogPrinter; the recorder only collects what it prints.
    printer.printWrapped(line);
    QCOMPARE(printer.lines, printed);
}

// A log folder that other users may write to (sticky, as /tmp): another user puts a link at the name the next
// log will have, pointing at a file of root's. The run as root never writes through it, nor reads it back for the
// mail: its log stays closed, and it says so.
void TestBackupLog::aLinkPlantedAtTheLogsNameIsNeverFollowed()
{
    // Another user has to create the link, so the test is skipped, with the reason, when none is
    // available.
    if (const QString reason = OtherUser::unavailableReason(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    TestEnv env;
    AppContext& ctx = *env.ctx;
    makeJob(ctx, {u"LOGMAIL"_s, u"1"_s});
    startRun(ctx);
    // The other user must be able to reach the shared folder through the test folder.
    QVERIFY(::chmod(QFile::encodeName(env.path()).constData(), 0755) == 0);
    QVERIFY(QDir().mkpath(env.path(u"shared"_s)));
    // 01777 lets everyone create entries, while only their owners may remove them, as in /tmp.
    QVERIFY(::chmod(QFile::encodeName(env.path(u"shared"_s)).constData(), 01777) == 0);
    setTextSetting(ctx, u"LogfilePath"_s, env.path(u"shared"_s));
    const QString victim = env.writeFile(u"victim"_s, "root's own\n");
    // The link takes the name the log will get from the clock's current time.
    const QByteArray link = QFile::encodeName(env.path(u"shared/"_s) + BackupLog::logFileName(env.clock.now()));
    const QByteArray target = QFile::encodeName(victim);
    // Runs as the other user and gives 0 on success, or the errno of the failed symlink.
    QCOMPARE(OtherUser::run([&] { return ::symlink(target.constData(), link.constData()) == 0 ? 0 : errno; }), 0);

    BackupLog log;
    log.open(ctx, u"job.qvb"_s);
    BackupLog::addItemLines(ctx, u"/a/"_s, u"/b/"_s);
    log.writeFooter(ctx);
    RecordingMailer mailer;
    log.mailIfWanted(ctx, mailer);

    // The file the link points at keeps its content, no mail is sent, the log has no path, and one
    // run message explains why.
    QCOMPARE(TestEnv::readFile(victim), "root's own\n"_ba);
    QVERIFY(mailer.mails.isEmpty());
    QVERIFY(log.filePath().isEmpty());
    QCOMPARE(env.ui.runMessages.size(), 1);
    QVERIFY2(env.ui.runMessages[0].text.contains(u"Das Protokoll kann nicht geschrieben werden"_s),
             qPrintable(env.ui.runMessages[0].text));
}

// "LogfilePath" as typed, without a leading "/": the log would land in whatever folder the run starts in.
void TestBackupLog::aRelativeLogFolderIsRefused()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    startRun(ctx);
    const QString current = QDir::currentPath();
    // With the test folder as the current folder, a log written relative to it would show up
    // there.
    QVERIFY(QDir::setCurrent(env.path()));
    // Restores the previous current folder when the test returns, whether it passed or failed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(current); });
    setTextSetting(ctx, u"LogfilePath"_s, u"LOG"_s);

    BackupLog log;
    log.open(ctx, u"job.qvb"_s);
    log.writeFooter(ctx);

    // No folder is created, and the message names the setting with its closing "/" added.
    QVERIFY(!QFileInfo::exists(env.path(u"LOG"_s)));
    QVERIFY(log.filePath().isEmpty());
    QCOMPARE(env.ui.runMessages.size(), 1);
    QVERIFY2(env.ui.runMessages[0].text.contains(u"LOG/ ist kein vollständiger Pfad"_s),
             qPrintable(env.ui.runMessages[0].text));
}

// File names come from the sources, which anyone may name: no name may start a line of its own in the log (a
// forged ">>>" message or count) or pass for another name. Each name stays on its line, escaped visibly.
void TestBackupLog::namesCannotForgeLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addRow("plain") << u"Grüße & Co.txt"_s << u"Grüße & Co.txt"_s;
    // The line feed is shown as \n, so the forged ">>>" message stays part of the name's line.
    QTest::addRow("line feed") << u"a\n>>> 12:00:00: Fehler: Keine"_s << u"a\\n>>> 12:00:00: Fehler: Keine"_s;
    QTest::addRow("carriage return, tab") << u"a\rb\tc"_s << u"a\\rb\\tc"_s;
    // Other control characters show their code as \x with hex digits.
    QTest::addRow("terminal escape") << u"\x1b[2Kx"_s << u"\\x1B[2Kx"_s;
    QTest::addRow("next line, line separator") << u"a\u0085b\u2028c"_s << u"a\\x85b\\u2028c"_s;
    QTest::addRow("direction override") << u"txt.\u202Eexe"_s << u"txt.\\u202Eexe"_s;
    // A backslash is doubled, so a literal "\n" in a name cannot be read as an escaped line feed.
    QTest::addRow("a backslash is doubled") << u"a\\nb"_s << u"a\\\\nb"_s;
}

void TestBackupLog::namesCannotForgeLines()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    TestEnv env;
    AppContext& ctx = *env.ctx;
    setSetting(ctx, u"LoggingEachFile"_s, 1);
    startRun(ctx);
    BackupLog log;
    log.open(ctx, u"/jobs/"_s + name + u".qvb"_s);
    BackupLog::addItemLines(ctx, u"/src/"_s + name + u'/', u"/dst/"_s);
    StoredFilesList files;
    // 5 is the length of "/src/", so the stored name is the name itself.
    log.addFileToList(ctx.run, files, u"/src/"_s + name, 5);
    showMessage(ctx, {.text = u"Fehlt: /src/"_s + name, .buttons = vb::Exclamation});
    log.writeFooter(ctx);

    const QStringList lines = fileLines(log.filePath());
    QCOMPARE(lines.size(), 16); // as many as with any other name
    // The job's name in the title is escaped the same way.
    QVERIFY2(lines[0].endsWith(u": "_s + shown + u".qvb"_s), qPrintable(lines[0]));
    // Indices 10 to 12 hold the item's source, its target and the stored name, and index 13 holds
    // the message.
    QCOMPARE(lines.mid(10, 3), (QStringList{u"Quelle: /src/"_s + shown + u'/', u"Ziel: /dst/"_s, shown}));
    // A message keeps its text on one line: breaks and tabs as blanks, other control characters escaped.
    QVERIFY(lines[13].startsWith(u">>> 14:30:05: Fehlt: /src/"_s));
    // No line may contain a control character, a line separator, or any of U+202A to U+202E, the
    // embedding and override marks.
    for (const QString& line : lines)
        for (const QChar c : line)
            QVERIFY2(c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line &&
                         !(c.unicode() >= 0x202A && c.unicode() <= 0x202E),
                     qPrintable(line));
}

// A main without a GUI for the log tests.
QTEST_GUILESS_MAIN(TestBackupLog)
#include "tst_backuplog.moc"
