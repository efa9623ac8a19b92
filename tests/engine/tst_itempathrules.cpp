/*
 * Tests two path checks that take the test environment's context. overlapProblem refuses a source
 * and destination that are the same place, or where one lies inside the other, however the paths
 * are spelled. destinationProblem refuses a destination that is not a whole path or that names a
 * label the context cannot resolve. Overlap rows write "$" for the test folder. overlap() builds
 * one small tree with a link, expands "$" in both paths, and checks the start of the message and
 * that both paths appear in it.
 */
#include "TestEnv.h"
#include "engine/ItemPathRules.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// Where an item may read and write: whole local destinations, and sources and destinations that lie apart
// however they are spelled.
class TestItemPathRules : public QObject {
    Q_OBJECT

private slots:
    void overlap_data();
    void overlap();
    void destination_data();
    void destination();
};

void TestItemPathRules::overlap_data()
{
    QTest::addColumn<QString>("source"); // "$" stands for the test's folder
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("refusal"); // the start of the message; empty when apart
    const QString same = u"Quelle und Ziel sind derselbe Ort."_s;
    const QString sourceInside = u"Die Quelle liegt im Ziel."_s;
    const QString destinationInside = u"Das Ziel liegt in der Quelle."_s;
    // A trailing slash on one side alone does not make the two paths differ.
    QTest::addRow("equal") << u"$/x/src"_s << u"$/x/src/"_s << same;
    QTest::addRow("dot") << u"$/x/./src"_s << u"$/x/src"_s << same;
    QTest::addRow("double slash") << u"$/x//src"_s << u"$/x/src"_s << same;
    QTest::addRow("dot dot") << u"$/x/src2/../src"_s << u"$/x/src"_s << same;
    // overlap() never creates x/fehlt, so this row needs the ".." to cancel even where no such
    // folder exists.
    QTest::addRow("dot dot through a missing folder") << u"$/x/src"_s << u"$/x/fehlt/../src"_s << same;
    // x/link is the symbolic link to x/src made in overlap(), so the link must be followed before
    // the paths are compared.
    QTest::addRow("link to the source") << u"$/x/src"_s << u"$/x/link"_s << same;
    QTest::addRow("destination inside the source") << u"$/x/src"_s << u"$/x/src/Sicherung/neu"_s << destinationInside;
    QTest::addRow("destination inside, through a link") << u"$/x/src"_s << u"$/x/link/Sicherung"_s << destinationInside;
    QTest::addRow("source inside the destination") << u"$/x/src/Docs"_s << u"$/x"_s << sourceInside;
    // A file pattern source is judged by the folder it names: x/src lies inside the destination x.
    QTest::addRow("file pattern source inside") << u"$/x/src/*.txt"_s << u"$/x/"_s << sourceInside;
    // The root as source contains every local destination, here the test folder's dst.
    QTest::addRow("everything into the source") << u"/"_s << u"$/x/dst"_s << destinationInside;
    // src2 begins with the text "src" but is a sibling, so containment must be decided on whole
    // path components rather than on string prefixes.
    QTest::addRow("siblings with a common prefix") << u"$/x/src"_s << u"$/x/src2"_s << QString();
    QTest::addRow("prefix the other way round") << u"$/x/src2"_s << u"$/x/src"_s << QString();
    // x/Src and x/src differ only in case and are taken as apart.
    QTest::addRow("case difference") << u"$/x/Src"_s << u"$/x/src"_s << QString();
    QTest::addRow("apart") << u"$/x/src"_s << u"$/x/dst"_s << QString();
    QTest::addRow("variable beside the source") << u"$/x/src"_s << u"$/x/dst/[dddd]"_s << QString();
    // [1-3] beside src cannot name src itself, so nothing overlaps.
    QTest::addRow("rotation beside the source") << u"$/x/src"_s << u"$/x/[1-3]"_s << QString();
    // [1-3] under x can become x/2, and the source x/2/Docs would then lie inside that
    // destination.
    QTest::addRow("rotation that can name the source") << u"$/x/2/Docs"_s << u"$/x/[1-3]"_s << sourceInside;
    // Whatever [1-3] becomes, it lies below src.
    QTest::addRow("variable below the source") << u"$/x/src"_s << u"$/x/src/[1-3]"_s << destinationInside;
    // A destination beginning with a bracketed name like [Remote Backup] is not refused even
    // against the root as source.
    QTest::addRow("remote destination") << u"/"_s << u"[Remote Backup]/x"_s << QString();
}

void TestItemPathRules::overlap()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, refusal);
    // Builds the tree every row refers to: x/src/Docs/a.txt, x/src2, x/dst and the link x/link to
    // x/src. x/fehlt and x/Src stay absent.
    TestEnv env;
    env.writeFile(u"x/src/Docs/a.txt"_s, "a");
    QVERIFY(QDir().mkpath(env.path(u"x/src2"_s)));
    QVERIFY(QDir().mkpath(env.path(u"x/dst"_s)));
    QVERIFY(QFile::link(env.path(u"x/src"_s), env.path(u"x/link"_s)));
    // Replaces each "$" with the test folder, e.g. "$/x/src" becomes "<test folder>/x/src".
    const auto expand = [&](QString text) { return text.replace(u'$', env.path()); };

    const QString problem = overlapProblem(*env.ctx, expand(source), expand(destination));
    if (refusal.isEmpty()) {
        QCOMPARE(problem, QString());
    } else {
        // Only the start of the message is compared; on failure the whole message is shown.
        QVERIFY2(problem.startsWith(refusal), qPrintable(problem));
        // Both paths must appear as given after expansion, not as resolved, so a spelling like
        // "src2/../src" stays in the message.
        QVERIFY(problem.contains(expand(source)) && problem.contains(expand(destination)));
    }
}

void TestItemPathRules::destination_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("problem");
    // Prefix for any destination not starting at "/"; the offending text follows the CRLF, so the
    // empty row expects the bare prefix.
    const QString relative = u"Das Ziel ist kein vollständiger Pfad. Geben Sie den ganzen Pfad ab \"/\" an:\r\n"_s;
    QTest::addRow("absolute") << u"/media/u/STICK/Backup/"_s << QString();
    QTest::addRow("relative") << u"Backup/"_s << relative + u"Backup/"_s;
    QTest::addRow("dot") << u"./Backup"_s << relative + u"./Backup"_s;
    QTest::addRow("empty") << QString() << relative;
    // A bracketed label that the test context cannot resolve gets its own message naming it.
    QTest::addRow("unresolved label") << u"[STICK]/Backup/"_s << u"Datenträger [STICK] ist nicht verfügbar."_s;
    QTest::addRow("remote backup area") << u"[Remote Backup]/x/"_s << QString();
    // A device name written with backslashes is accepted, though it does not start with "/".
    QTest::addRow("tape") << u"\\\\.\\tape0"_s << QString();
}

void TestItemPathRules::destination()
{
    QFETCH(QString, destination);
    QFETCH(QString, problem);
    TestEnv env;
    // Each row expects the exact message, or an empty string when the destination is accepted.
    QCOMPARE(destinationProblem(*env.ctx, destination), problem);
}

QTEST_GUILESS_MAIN(TestItemPathRules)
#include "tst_itempathrules.moc"
