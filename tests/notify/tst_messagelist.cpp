/*
 * Tests the run message list and the helpers around it, without running the program. message() and
 * failure() build RunMessage rows at a fixed time. failure() also attaches a serialized
 * BackupFile, from which the list fills in a row's source and destination. The checks cover the
 * text of message keys, the rules that show, close or keep the message window, the run buttons and
 * the warning count, line wrapping, retrying failed copies through FailedFileRetry, removing a
 * file's rows, and the order in which PasswordCandidates offers passwords.
 */
#include "TestEnv.h"

#include "engine/BackupFile.h"
#include "notify/FailedFileRetry.h"
#include "notify/MessageKey.h"
#include "notify/MessageList.h"
#include "notify/MessageWrap.h"
#include "restore/PasswordCandidates.h"
#include "store/EncryptionPassword.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The row a list falls back to when its last row is removed, either by a retry or by
// removeFirstAbout.
const QString informationText = u"In dieser Ansicht sind keine Informationen verfügbar."_s;

// Builds a row from the message text, the icon word, the vb button flags and the warning flag that
// silent mode uses.
RunMessage message(const QString& text, const QString& icon, int buttons = 0, bool warning = false)
{
    RunMessage m;
    m.time = QDateTime(QDate(2024, 3, 15), QTime(14, 30, 5));
    m.text = text;
    m.iconWord = icon;
    m.buttons = buttons;
    m.warning = warning;
    return m;
}

RunMessage failure(const QString& source, const QString& dest)
{
    BackupFile file;
    file.setSourcePath(source);
    file.destPath = dest;
    RunMessage m = message(u"Konnte nicht kopiert werden: "_s + source, u"attention"_s);
    // From this text the list derives the row's source and destination files.
    m.backupFileObject = file.toText();
    return m;
}

QStringList texts(const MessageList& list)
{
    QStringList result;
    for (int i = 0; i < list.rowCount(); ++i)
        result << list.row(i).text;
    return result;
}
} // namespace

class TestMessageList : public QObject {
    Q_OBJECT

private slots:
    void keyFormat_data();
    void keyFormat();
    void unknownTypeReadsAsPlain();
    void showCloseRules_data();
    void showCloseRules();
    void runButtonsAndSpaceCalculation();
    void damagedFileObjectGivesNoFile();
    void wrap_data();
    void wrap();
    void retrySolvesEveryRowOfTheFile();
    void retryOfTheLastFailureLeavesTheInformationRow();
    void retryThatFailsAgainKeepsTheRow();
    void tapeDestinationEndsTheRetry();
    void removeFirstAbout();
    void passwordCandidates();
};

void TestMessageList::keyFormat_data()
{
    QTest::addColumn<bool>("endOfRun");
    QTest::addColumn<MessageType>("type");
    QTest::addColumn<QString>("key");
    QTest::addRow("plain") << false << MessageType::Plain << u"key=202403155220542;type=0"_s;
    QTest::addRow("end of run") << true << MessageType::Plain << u"key=202403155220542;backuptermination=yes;type=0"_s;
    QTest::addRow("mail failure") << false << MessageType::MailNotSent << u"key=202403155220542;type=1"_s;
}

void TestMessageList::keyFormat()
{
    QFETCH(bool, endOfRun);
    QFETCH(MessageType, type);
    QFETCH(QString, key);
    // 14:30:05 is second 52205 of the day.
    const QDateTime when(QDate(2024, 3, 15), QTime(14, 30, 5));
    // The key is "key=", then the date, the second of the day 52205, then the number 42, then the
    // optional end-of-run part and the type.
    QCOMPARE(MessageKey::make(when, 42, endOfRun, type), key);
    QCOMPARE(MessageKey::isEndOfRun(key), endOfRun);
    QCOMPARE(MessageKey::typeOf(key), type);

    static const QRegularExpression form(u"^key=2024031552205\\d{1,8}(;backuptermination=yes)?;type=\\d+$"_s);
    // Without a number, one is chosen at random. The pattern fixes only its length, at one to
    // eight digits.
    const QString random = MessageKey::make(when, endOfRun, type);
    QVERIFY2(form.match(random).hasMatch(), qPrintable(random));
    // Of 123456789 only the last eight digits, 23456789, go into the key.
    QCOMPARE(MessageKey::make(when, 123456789, false, MessageType::Plain), u"key=202403155220523456789;type=0"_s);
}

void TestMessageList::unknownTypeReadsAsPlain()
{
    // A key without a type, or with one this program does not know, shows the row without an extra button.
    for (const QString& key : {u"key=1"_s, u"key=1;type=7"_s, u"key=1;type=-1"_s, u"key=1;type=x"_s})
        QCOMPARE(MessageKey::typeOf(key), MessageType::Plain);
}

void TestMessageList::showCloseRules_data()
{
    // A run: an information, optionally a warning, another information, the end-of-run message. Each letter
    // is what the window does after one message: S show, C close, K keep as it is.
    QTest::addColumn<bool>("onlyWorse");
    QTest::addColumn<bool>("noInterruption");
    QTest::addColumn<bool>("withWarning");
    QTest::addColumn<QString>("actions");
    // With neither setting, each message shows the window: three letters without the warning, four
    // with it.
    QTest::addRow("both off") << false << false << false << u"SSS"_s;
    QTest::addRow("both off, warning") << false << false << true << u"SSSS"_s;
    // No interruption keeps the window as it is until the end-of-run message, and then shows it.
    QTest::addRow("no interruption") << false << true << false << u"KKS"_s;
    QTest::addRow("no interruption, warning") << false << true << true << u"KKKS"_s;
    // Only worse closes the window at the end of a run of information messages only, but shows it
    // for the warning.
    QTest::addRow("only worse") << true << false << false << u"KKC"_s;
    QTest::addRow("only worse, warning") << true << false << true << u"KSKK"_s;
    QTest::addRow("only worse, no interruption") << true << true << false << u"KKC"_s;
    QTest::addRow("only worse, no interruption, warning") << true << true << true << u"KKKS"_s;
}

void TestMessageList::showCloseRules()
{
    QFETCH(bool, onlyWorse);
    QFETCH(bool, noInterruption);
    QFETCH(bool, withWarning);
    QFETCH(QString, actions);
    TestEnv env;
    env.ctx->registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"ShowMsgWindowOnlyAtWorseMessages"_s,
                                    onlyWorse ? 1 : 0);
    env.ctx->registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"Ohne Unterbruch"_s,
                                    noInterruption ? 1 : 0);
    MessageWindowRules::Settings settings = MessageWindowRules::read(*env.ctx);
    QList<RunMessage> run{message(u"a"_s, u"information"_s, vb::Information)};
    if (withWarning)
        run << message(u"w"_s, u"stop"_s, vb::Critical);
    run << message(u"b"_s, u"information"_s, vb::Information)
        << message(u"Ende"_s, u"information"_s, vb::Information | vb::EndOfRunMessage);

    qint32 warnings = -1;
    // Each call builds a fresh list, so the two passes share no rows or warnings. warnings
    // receives the count from the last pass.
    auto actionsOf = [&run, &warnings](const MessageWindowRules::Settings& s) {
        MessageList list;
        QString letters;
        for (const RunMessage& m : run) {
            switch (list.addMessage(m, s, RunMode::Backup, true).window) {
            case MessageWindowRules::Window::Show:
                letters += u'S';
                break;
            case MessageWindowRules::Window::Close:
                letters += u'C';
                break;
            case MessageWindowRules::Window::Keep:
                letters += u'K';
                break;
            }
        }
        warnings = list.warningCount();
        return letters;
    };
    QCOMPARE(actionsOf(settings), actions);
    // Only the stop message counts as a warning; the information messages count nothing.
    QCOMPARE(warnings, withWarning ? 1 : 0);

    // A service instance started with "/silent" never shows or closes the window.
    env.ctx->serviceMode = true;
    env.ctx->run.silentSwitch = true;
    // The rules are read again after the switch, so they see the service mode.
    settings = MessageWindowRules::read(*env.ctx);
    QCOMPARE(actionsOf(settings), QString(actions.size(), u'K'));
}

void TestMessageList::runButtonsAndSpaceCalculation()
{
    const MessageWindowRules::Settings onlyWorse{true, true, false};
    MessageList list;

    // In a backup the stop button shows and the all-problems button does not; a full check shows
    // the opposite.
    MessageAddOutcome outcome = list.addMessage(message(u"b"_s, u"attention"_s), onlyWorse, RunMode::Backup, true);
    QVERIFY(outcome.stopVisible);
    QVERIFY(!outcome.allProblemsVisible);
    outcome = list.addMessage(message(u"c"_s, u"attention"_s), onlyWorse, RunMode::FullCheck, true);
    QVERIFY(!outcome.stopVisible);
    QVERIFY(outcome.allProblemsVisible);
    // An information flagged as a warning for silent mode counts.
    list.addMessage(message(u"i"_s, u"information"_s, vb::Information, true), onlyWorse, RunMode::Backup, true);
    // Two attention rows plus the flagged information make 3.
    QCOMPARE(list.warningCount(), 3);

    // The space calculation shows its result at once, offers no run button and counts nothing.
    outcome = list.addMessage(message(u"s"_s, u"stop"_s, vb::Critical), onlyWorse, RunMode::SpaceCalculation, false);
    QCOMPARE(outcome.window, MessageWindowRules::Window::Show);
    QVERIFY(!outcome.stopVisible);
    QVERIFY(!outcome.allProblemsVisible);
    QCOMPARE(list.warningCount(), 3);
    list.resetWarnings();
    QCOMPARE(list.warningCount(), 0);
}

void TestMessageList::damagedFileObjectGivesNoFile()
{
    MessageList list;
    RunMessage m = failure(u"/src/a.txt"_s, u"/dst/a.txt"_s);
    // Dropping the last three characters leaves text that no longer reads as a BackupFile.
    m.backupFileObject.chop(3);
    m.taskFileName = u"/jobs/a.qvb"_s;
    list.addMessage(m, {}, RunMode::Backup, true);
    QVERIFY(!list.row(0).hasFailedFile());
    QVERIFY(list.row(0).sourceFile.isEmpty());
    // The row's task file name is kept even then.
    QCOMPARE(list.row(0).taskFileName, u"/jobs/a.qvb"_s);

    // An intact object gives the row both paths.
    list.addMessage(failure(u"/src/a.txt"_s, u"/dst/a.txt"_s), {}, RunMode::Backup, true);
    QCOMPARE(list.row(1).sourceFile, u"/src/a.txt"_s);
    QCOMPARE(list.row(1).destFile, u"/dst/a.txt"_s);
}

void TestMessageList::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("wrapped");
    QTest::addRow("fits") << u"aaa bbb"_s << 7 << u"aaa bbb"_s;
    // The first seven characters end inside "bbb", so the break goes after the blank at index 3,
    // and that blank stays at the end of the line.
    QTest::addRow("after the last blank that fits") << u"aaa bbb ccc"_s << 7 << u"aaa \nbbb ccc"_s;
    // A word longer than the width is cut every four characters.
    QTest::addRow("no blank") << u"abcdefghij"_s << 4 << u"abcd\nefgh\nij"_s;
    // CRLF becomes LF, and "bb cc" wraps after its blank.
    QTest::addRow("line breaks kept") << u"a\r\nbb cc\r\n"_s << 3 << u"a\nbb \ncc"_s;
    QTest::addRow("trailing breaks dropped") << u"a\r\n\r\n\r\n"_s << 3 << u"a"_s;
    // Even width 0 puts one character on each line, so the wrap always moves forward.
    QTest::addRow("width below one character") << u"abc"_s << 0 << u"a\nb\nc"_s;
}

void TestMessageList::wrap()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, wrapped);
    // The measure counts characters, so width is a count of characters here.
    QCOMPARE(wrapMessageText(text, width, [](const QString& line) { return int(line.size()); }), wrapped);
}

namespace {
// A source file and a destination folder in the test's directory.
struct RetryFixture {
    TestEnv env;
    MessageList list;
    QList<RunMessage> reported;
    QString source;
    QString dest;

    RetryFixture()
    {
        source = env.writeFile(u"src/a.txt"_s, "content");
        QDir().mkpath(env.path(u"dst"_s));
        dest = env.path(u"dst/a.txt"_s);
    }

    bool retry(const QList<int>& rows, const QString& selectedKey = {})
    {
        // A failure the retry reports is recorded and added back to the list as a row of its own.
        FailedFileRetry retry(*env.ctx, list, [this](const RunMessage& m) {
            reported << m;
            list.addMessage(m, {}, RunMode::Backup, false);
        });
        // The last argument always returns false. The tests expect true only when every chosen row
        // was solved.
        return retry.retryRows(rows, selectedKey, [] { return false; });
    }
};
} // namespace

void TestMessageList::retrySolvesEveryRowOfTheFile()
{
    RetryFixture f;
    f.list.addMessage(failure(f.source, f.dest), {}, RunMode::Backup, true);
    f.list.addMessage(failure(f.env.path(u"src/other.txt"_s), f.env.path(u"dst/other.txt"_s)), {}, RunMode::Backup,
                      true);
    f.list.addMessage(failure(f.source, f.dest), {}, RunMode::Backup, true);
    f.list.addMessage(
        message(u"Das Backup a wurde durchgeführt."_s, u"information"_s, vb::Information | vb::EndOfRunMessage), {},
        RunMode::Backup, true);
    const QString selected = f.list.row(0).key;

    // Row 2 has the same source as row 0, so both rows go; the other failure and the end-of-run
    // row stay.
    QVERIFY(f.retry({0}, selected));
    QCOMPARE(TestEnv::readFile(f.dest), QByteArray("content"));
    QCOMPARE(texts(f.list), (QStringList{u"Konnte nicht kopiert werden: "_s + f.env.path(u"src/other.txt"_s),
                                         u"Das Backup a wurde durchgeführt."_s}));
    // The copy succeeded, so nothing was reported.
    QVERIFY(f.reported.isEmpty());
}

void TestMessageList::retryOfTheLastFailureLeavesTheInformationRow()
{
    RetryFixture f;
    f.list.addMessage(failure(f.source, f.dest), {}, RunMode::Backup, true);
    QVERIFY(f.retry({0}, f.list.row(0).key));
    // The only row was solved, so the information row replaces it, with no file behind it.
    QCOMPARE(texts(f.list), QStringList{informationText});
    QCOMPARE(f.list.row(0).iconWord, u"information"_s);
    QVERIFY(!f.list.row(0).hasFailedFile());
}

void TestMessageList::retryThatFailsAgainKeepsTheRow()
{
    RetryFixture f;
    const QString missing = f.env.path(u"src/missing.txt"_s);
    f.list.addMessage(failure(missing, f.env.path(u"dst/missing.txt"_s)), {}, RunMode::Backup, true);
    f.list.addMessage(failure(f.source, f.dest), {}, RunMode::Backup, true);

    // Row 1 is solved although row 0 failed again; the new failure is reported as a row of its own.
    QVERIFY(!f.retry({1, 0}, f.list.row(0).key));
    QCOMPARE(f.list.rowCount(), 2);
    QCOMPARE(f.list.row(0).sourceFile, missing);
    QCOMPARE(f.reported.size(), 1);
    QVERIFY(f.reported[0].text.startsWith(u"Konnte nicht kopiert werden:\r\n"_s + missing));
    // Row 1 is now the new failure, for the same missing file.
    QCOMPARE(f.list.row(1).sourceFile, missing);
    // 3 counts the two rows added first and the reported failure: a solved row does not lower the
    // count.
    QCOMPARE(f.list.warningCount(), 3);
}

void TestMessageList::tapeDestinationEndsTheRetry()
{
    RetryFixture f;
    // A destination under the tape device path.
    f.list.addMessage(failure(f.env.path(u"src/t.txt"_s), u"\\\\.\\Tape0/t.txt"_s), {}, RunMode::Backup, true);
    f.list.addMessage(failure(f.source, f.dest), {}, RunMode::Backup, true);
    // The retry stops at row 0, returns false and never copies row 1's file. Nothing is reported,
    // and both rows stay.
    QVERIFY(!f.retry({0, 1}));
    QCOMPARE(f.list.rowCount(), 2);
    QVERIFY(!QFile::exists(f.dest));
    QVERIFY(f.reported.isEmpty());
}

void TestMessageList::removeFirstAbout()
{
    MessageList list;
    const QDateTime now(QDate(2024, 3, 15), QTime(15, 0));
    list.addMessage(failure(u"/src/A.txt"_s, u"/dst/A.txt"_s), {}, RunMode::Backup, true);
    list.addMessage(failure(u"/src/a.txt"_s, u"/dst/a.txt"_s), {}, RunMode::Backup, true);
    list.addMessage(failure(u"/src/a.txt"_s, u"/dst/a.txt"_s), {}, RunMode::Backup, true);

    // Names differing in case are different files.
    QVERIFY(list.removeFirstAbout(u"/src/a.txt"_s, informationText, now));
    // Only the first of the two lowercase rows was removed.
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.row(0).sourceFile, u"/src/A.txt"_s);
    QCOMPARE(list.row(1).sourceFile, u"/src/a.txt"_s);
    QVERIFY(!list.removeFirstAbout(u"/src/b.txt"_s, informationText, now));
    QVERIFY(list.removeFirstAbout(u"/src/A.txt"_s, informationText, now));
    QVERIFY(list.removeFirstAbout(u"/src/a.txt"_s, informationText, now));
    QCOMPARE(texts(list), QStringList{informationText});
    // Once the list is empty, the information row takes the time passed in.
    QCOMPARE(list.row(0).time, now);
}

void TestMessageList::passwordCandidates()
{
    TestEnv env;
    EncryptionPassword::store(env.ctx->registry, u"geheim"_s);
    PasswordCandidates candidates;
    auto next = [&](const QString& file) {
        // Each call asks for the next candidate for the file. A cancelled question comes back as
        // "<cancel>".
        const FilePasswordAnswer answer = candidates.askFilePassword(*env.ctx, file, u"Frage"_s);
        return answer.cancel ? u"<cancel>"_s : answer.password;
    };

    // The stored password and two empty ones are tried silently, then the user is asked.
    env.ui.queueInput(u"neu"_s);
    QStringList got;
    for (int i = 0; i < 4; ++i)
        got << next(u"/b/one.zip"_s);
    QCOMPARE(got, (QStringList{u"geheim"_s, QString(), QString(), u"neu"_s}));
    // Only the fourth try reached the user.
    QCOMPARE(env.ui.passwordQuestions, QStringList{u"Frage|/b/one.zip"_s});

    // Another file starts at the first candidate again; the typed password is among them now.
    got.clear();
    for (int i = 0; i < 4; ++i)
        got << next(u"/b/two.zip"_s);
    // No new question is asked, because "neu" is now a candidate.
    QCOMPARE(got, (QStringList{u"geheim"_s, QString(), QString(), u"neu"_s}));

    // A cancelled question adds nothing.
    env.ui.queueInput(std::nullopt);
    QCOMPARE(next(u"/b/two.zip"_s), u"<cancel>"_s);
    got.clear();
    for (int i = 0; i < 4; ++i)
        got << next(u"/b/three.zip"_s);
    QCOMPARE(got, (QStringList{u"geheim"_s, QString(), QString(), u"neu"_s}));
    // The two questions are the first one and the cancelled one; three.zip needed none.
    QCOMPARE(env.ui.passwordQuestions.size(), 2);
}

QTEST_GUILESS_MAIN(TestMessageList)
#include "tst_messagelist.moc"
