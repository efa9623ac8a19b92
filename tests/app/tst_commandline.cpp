/*
 * Tests splitCommandLine, parseCommandLine and joinArguments with tables of cases. describe turns
 * a parsed CommandLine into one string: the set flags in a fixed order joined by commas, then '|'
 * and the job file, source and destination. Each parse row therefore compares against a single
 * text such as "add,zip|j.qvb|/a b|/c". joinedArgumentsParseBack checks that argument lists joined
 * into one line parse back to the same job.
 */
#include "app/CommandLine.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A compact picture of a parse: the set flags, then job, source and destination.
QString describe(const CommandLine& c)
{
    QStringList flags;
    // This array fixes the flag order in every expected string: "j /close /direct /chk /add s d"
    // describes as "add,close,direct,chk", although /close comes first on the line.
    const std::pair<bool, const char16_t*> all[] = {{c.uninstall, u"uninstall"},
                                                    {c.svcinit, u"svcinit"},
                                                    {c.silent, u"silent"},
                                                    {c.start, u"start"},
                                                    {c.add, u"add"},
                                                    {c.close, u"close"},
                                                    {c.zip, u"zip"},
                                                    {c.encrypt, u"encrypt"},
                                                    {c.direct, u"direct"},
                                                    {c.chk, u"chk"},
                                                    {c.edit, u"edit"}};
    for (const auto& [set, name] : all)
        if (set)
            flags << QString::fromUtf16(name);
    // Empty fields keep their separators, so a parse with nothing set reads "|||".
    return flags.join(u',') + u'|' + c.jobFile + u'|' + c.addSource + u'|' + c.addDestination;
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void relaxSplitsOutsideQuotes_data();
    void relaxSplitsOutsideQuotes();
    void parses_data();
    void parses();
    void joinedArgumentsParseBack();
};

void TestCommandLine::relaxSplitsOutsideQuotes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("parts");
    QTest::addRow("plain") << u"/start job"_s << QStringList{u"/start"_s, u"job"_s};
    // A quote splits the line just as a blank does: a quote at either end leaves an empty part
    // there, while two blanks in a row give no empty part.
    QTest::addRow("quoted blank") << u"/start \"My Job\""_s << QStringList{u"/start"_s, u"My Job"_s, u""_s};
    QTest::addRow("double blanks") << u"a  b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::addRow("leading quote") << u"\"x y\" z"_s << QStringList{u""_s, u"x y"_s, u"z"_s};
    // An empty line yields one empty part, not an empty list.
    QTest::addRow("empty") << QString() << QStringList{QString()};
}

void TestCommandLine::relaxSplitsOutsideQuotes()
{
    QFETCH(QString, line);
    QFETCH(QStringList, parts);
    QCOMPARE(splitCommandLine(line), parts);
}

void TestCommandLine::parses_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::addRow("nothing") << QString() << u"|||"_s;
    QTest::addRow("unquoted path with a blank") << u"/home/a/My Job.qvb"_s << u"|/home/a/My Job.qvb||"_s;
    // Surrounding quotes are removed and ".qvb" is appended when the name lacks it.
    QTest::addRow("no switch, quotes removed, extension added")
        << u"\"/home/a/My Job\""_s << u"|/home/a/My Job.qvb||"_s;
    QTest::addRow("start with job") << u"/start /daten/Daily"_s << u"start|/daten/Daily.qvb||"_s;
    QTest::addRow("job before start") << u"/daten/Daily.qvb /START"_s << u"start|/daten/Daily.qvb||"_s;
    QTest::addRow("switch case ignored, job case kept") << u"/ADD /Src/A /Dst/B"_s << u"add||/Src/A|/Dst/B"_s;
    // The extension is compared case-sensitively, so "job.QVB" still gets ".qvb" appended.
    QTest::addRow("extension compared exactly") << u"/edit job.QVB"_s << u"edit|job.QVB.qvb||"_s;
    // After /add the next two parts are source and destination, and the rest ("/encrypt", "extra")
    // is ignored; switches before /add, here /zip, still count.
    QTest::addRow("add stops the walk") << u"j /zip /add \"/a b\" /c /encrypt extra"_s << u"add,zip|j.qvb|/a b|/c"_s;
    QTest::addRow("add with switches before")
        << u"j /close /direct /chk /add s d"_s << u"add,close,direct,chk|j.qvb|s|d"_s;
    QTest::addRow("add with one value") << u"/add onlysource"_s << u"add||onlysource|"_s;
    QTest::addRow("first job wins") << u"/silent one two"_s << u"silent|one.qvb||"_s;
    QTest::addRow("uninstall whole line") << u"/uninstall"_s << u"uninstall|||"_s;
    // "/Uninstall" sets no flag and also yields no job, so the describe string stays "|||".
    QTest::addRow("uninstall not exact") << u"/Uninstall"_s << u"|||"_s;
    // /svcinit followed by more text sets no flag; the remaining "x" becomes the job "x.qvb".
    QTest::addRow("svcinit with more") << u"/svcinit x"_s << u"|x.qvb||"_s;
    // A slash argument that is not a known switch is taken as the job path.
    QTest::addRow("unknown slash argument is a job") << u"/foo /edit"_s << u"edit|/foo.qvb||"_s;
}

void TestCommandLine::parses()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(describe(parseCommandLine(line)), expected);
}

void TestCommandLine::joinedArgumentsParseBack()
{
    // The path holds a blank, so joinArguments must keep it together for parseCommandLine to
    // return it whole.
    const QStringList argv{u"/start"_s, u"/home/a/Mein Auftrag.qvb"_s};
    const CommandLine parsed = parseCommandLine(joinArguments(argv));
    QVERIFY(parsed.start);
    QCOMPARE(parsed.jobFile, u"/home/a/Mein Auftrag.qvb"_s);
    // An unquoted path split by the shell comes back whole through the no-switch rule.
    QCOMPARE(parseCommandLine(joinArguments({u"/home/a/Mein"_s, u"Auftrag.qvb"_s})).jobFile,
             u"/home/a/Mein Auftrag.qvb"_s);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
