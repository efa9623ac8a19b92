/*
 * Checks how the "/add SOURCE DESTINATION /close" path treats each pair of source and destination.
 * Each row builds one command line, passes it through StartUp and addItemAndClose in a fresh
 * TestEnv, and then reads the exit code, whether the job file exists, and the boxes that env.ui
 * collected. A row with an empty message expects exit code 0, the job file and no box. Any other
 * row expects exit code 1, no job file and one critical box whose text starts with that message.
 */
#include "TestEnv.h"
#include "app/CommandLineItem.h"
#include "app/StartUp.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// "/add SOURCE DESTINATION /close" refuses what would write relative to the working folder or into the
// source: a message, exit code 1, and no job file.
class TestAddRules : public QObject {
    Q_OBJECT

private slots:
    void refusedItems_data();
    void refusedItems();
};

void TestAddRules::refusedItems_data()
{
    QTest::addColumn<QString>("source"); // "$" stands for the test's folder
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message"); // the start of the message; empty when the item is added
    // The only relative path among the rows, and it expects the item to be added: exit code 0 and
    // no box.
    QTest::addRow("relative destination, taken below the current folder")
        << u"$/Daten"_s << u"Sicherung"_s << QString();
    QTest::addRow("destination inside the source")
        << u"$/Daten"_s << u"$/Daten/Sicherung"_s << u"Das Ziel liegt in der Quelle."_s;
    QTest::addRow("source inside the destination") << u"$/Daten"_s << u"$/"_s << u"Die Quelle liegt im Ziel."_s;
    // refusedItems makes "Verweis" a symbolic link to "Daten", so both names reach one folder.
    QTest::addRow("same folder through a link")
        << u"$/Daten"_s << u"$/Verweis"_s << u"Quelle und Ziel sind derselbe Ort."_s;
    // "Daten2" begins with the text "Daten" yet is a different folder, so a bare string-prefix
    // test would wrongly refuse it.
    QTest::addRow("sibling with a common prefix") << u"$/Daten"_s << u"$/Daten2"_s << QString();
}

void TestAddRules::refusedItems()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, message);
    TestEnv env;
    QVERIFY(QDir().mkpath(env.path(u"Daten"_s)));
    QVERIFY(QFile::link(env.path(u"Daten"_s), env.path(u"Verweis"_s)));
    // The lambda takes the text by value, so replace changes only its copy: "$/Daten" becomes
    // env.path() followed by "/Daten".
    const auto expand = [&](QString text) { return text.replace(u'$', env.path()); };
    const QString job = env.path(u"Neu.qvb"_s);

    // Job, source and destination are each wrapped in double quotes, so a blank in the test
    // folder's path cannot split them apart.
    const StartOutcome outcome = StartUp(*env.ctx).run(u"\""_s + job + u"\" /close /add \""_s + expand(source) +
                                                       u"\" \""_s + expand(destination) + u'"');
    const int exitCode = addItemAndClose(*env.ctx, outcome.commandLine);
    if (message.isEmpty()) {
        QCOMPARE(exitCode, 0);
        QVERIFY(QFile::exists(job));
        QCOMPARE(env.ui.boxes.size(), 0);
        return;
    }
    QCOMPARE(exitCode, 1);
    QVERIFY(!QFile::exists(job));
    QCOMPARE(env.ui.boxes.size(), 1);
    // On failure the actual box text is printed next to the expected start.
    QVERIFY2(env.ui.boxes[0].text.startsWith(message), qPrintable(env.ui.boxes[0].text));
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);
}

QTEST_GUILESS_MAIN(TestAddRules)
#include "tst_addrules.moc"
