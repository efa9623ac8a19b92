/*
 * Qt Test cases for the rules behind the program's windows: list sorting by header clicks, main
 * window and form sizes kept in the registry, the source and backup folders derived from a job
 * item, desktop launcher files, and the message shown when a shortcut cannot be made. Most cases
 * build a TestEnv, whose context supplies the registry and whose ui records the message boxes
 * shown, so they can be counted and checked. Each data function feeds its table rows, through
 * QFETCH, to the test of the same name.
 */
#include "TestEnv.h"
#include "platform/DesktopLauncher.h"
#include "store/JobItems.h"
#include "util/QvError.h"
#include "engine/ShellLink.h"
#include "store/FormPlacement.h"
#include "windows/ItemFolders.h"
#include "windows/ListSortState.h"
#include "windows/MainWindowSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestWindowRules : public QObject {
    Q_OBJECT

private slots:
    void headerClicksToggleSorting_data();
    void headerClicksToggleSorting();
    void mainWindowSettings();
    void formPlacement();
    void itemFolders_data();
    void itemFolders();
    void launcherExecLine_data();
    void launcherExecLine();
    void launcherFileAndErrors();
    void shortcutFailureIsShown();
};

void TestWindowRules::headerClicksToggleSorting_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("column"); // -1: job order
    QTest::addColumn<int>("order");
    QTest::addRow("first click sorts ascending") << QList<int>{0} << 0 << int(Qt::AscendingOrder);
    // Clicking the sorted column a second time drops sorting and returns to job order, so column()
    // gives -1.
    QTest::addRow("same column again: job order") << QList<int>{0, 0} << -1 << int(Qt::AscendingOrder);
    // Changing columns flips the order: column 0 ascending, then column 1 descending.
    QTest::addRow("other column reverses") << QList<int>{0, 1} << 1 << int(Qt::DescendingOrder);
    // Job order in between does not reset the flip: 0 ascending, back to job order, then 1
    // descending.
    QTest::addRow("after job order, reverses again") << QList<int>{0, 0, 1} << 1 << int(Qt::DescendingOrder);
    // Each column change flips again: 1 ascending, 0 descending, then 1 ascending.
    QTest::addRow("third column change") << QList<int>{1, 0, 1} << 1 << int(Qt::AscendingOrder);
}

void TestWindowRules::headerClicksToggleSorting()
{
    QFETCH(QList<int>, clicks);
    QFETCH(int, column);
    QFETCH(int, order);
    ListSortState state;
    for (int click : clicks)
        state.headerClicked(click);
    // sorted() is false exactly for the job-order rows, and order() is compared only while a
    // column sorts.
    QCOMPARE(state.sorted(), column >= 0);
    QCOMPARE(state.column(), column);
    if (column >= 0)
        QCOMPARE(int(state.order()), order);
}

void TestWindowRules::mainWindowSettings()
{
    TestEnv env;
    Registry& registry = env.ctx->registry;
    const MainWindowSettings defaults = MainWindowSettings::read(registry);
    // With nothing stored yet, read() falls back to these defaults.
    QCOMPARE(defaults.width, 9915);
    QCOMPARE(defaults.height, 8055);
    QCOMPARE(defaults.windowState, int(MainWindowSettings::Normal));
    QCOMPARE(defaults.columnHeader1, 6000);
    // firstColumnWidth keeps the stored 6000 when the list is wide enough; at 5000 it leaves 1440
    // for the second column, giving 3560; at 1000, where 1000 − 1440 would be negative, it gives
    // 0.
    QCOMPARE(defaults.firstColumnWidth(10000), 6000);
    QCOMPARE(defaults.firstColumnWidth(5000), 5000 - 1440); // the second column stays visible
    QCOMPARE(defaults.firstColumnWidth(1000), 0);

    // A copy of the defaults with a few fields changed, stored and read back, so that each field
    // is shown to make the round trip.
    MainWindowSettings maximised = defaults;
    maximised.windowState = MainWindowSettings::Maximized;
    maximised.width = 12000;
    maximised.columnHeader2 = 3000;
    maximised.store(registry);
    const MainWindowSettings read = MainWindowSettings::read(registry);
    QCOMPARE(read.windowState, int(MainWindowSettings::Maximized));
    QCOMPARE(read.width, 12000);
    QCOMPARE(read.columnHeader2, 3000);

    // A minimised window keeps the state stored before; a stored minimised state opens normal.
    MainWindowSettings minimised = read;
    minimised.windowState = MainWindowSettings::Minimized;
    minimised.height = 7000;
    minimised.store(registry);
    // Storing a minimised window kept the Maximized state written before, yet it still wrote the
    // new height.
    QCOMPARE(MainWindowSettings::read(registry).windowState, int(MainWindowSettings::Maximized));
    QCOMPARE(MainWindowSettings::read(registry).height, 7000);
    // Writes WindowState straight into the registry, past store(), to check how read() maps this
    // stored value.
    registry.setDwordValue(registry.settingsRoot(), RegKeys::Settings, u"WindowState"_s, 1);
    QCOMPARE(MainWindowSettings::read(registry).windowState, int(MainWindowSettings::Normal));
}

void TestWindowRules::formPlacement()
{
    TestEnv env;
    Registry& registry = env.ctx->registry;
    const QRect designed(10, 20, 400, 300);
    const QSize screen(1920, 1080);
    // Nothing is stored yet for this form, so the designed rectangle comes back unchanged and not
    // maximised.
    FormPlacement placement = loadFormPlacement(registry, u"frmAufraeumen"_s, designed, screen);
    QCOMPARE(placement.normal, designed);
    QVERIFY(!placement.maximized);

    storeFormPlacement(registry, u"frmAufraeumen"_s, QRect(100, 50, 640, 480), FormPlacement::State::Normal);
    // Sizes are stored at 15 units per pixel: a width of 640 pixels becomes 9600.
    QCOMPARE(registry.dwordValue(RegRoot::CurrentUser, RegKeys::Forms, u"frmAufraeumen.w"_s), 640 * 15);
    placement = loadFormPlacement(registry, u"frmAufraeumen"_s, designed, screen);
    QCOMPARE(placement.normal, QRect(100, 50, 640, 480));

    // Maximised: only the flag; minimised: nothing.
    storeFormPlacement(registry, u"frmAufraeumen"_s, QRect(1, 1, 1, 1), FormPlacement::State::Maximized);
    storeFormPlacement(registry, u"frmAufraeumen"_s, QRect(2, 2, 2, 2), FormPlacement::State::Minimized);
    placement = loadFormPlacement(registry, u"frmAufraeumen"_s, designed, screen);
    // The Normal rectangle stored before survives both later calls, and the flag is kept in the
    // registry as -1.
    QVERIFY(placement.maximized);
    QCOMPARE(placement.normal, QRect(100, 50, 640, 480));
    QCOMPARE(registry.dwordValue(RegRoot::CurrentUser, RegKeys::Forms, u"frmAufraeumen.maximized"_s), -1);

    // A window that lay on a larger screen comes back to the corner.
    storeFormPlacement(registry, u"frmLoeschen"_s, QRect(2500, 100, 300, 200), FormPlacement::State::Normal);
    // x = 2500 lies past the 1920-wide screen, so the position becomes (0, 0) while the 300×200
    // size is kept.
    QCOMPARE(loadFormPlacement(registry, u"frmLoeschen"_s, designed, screen).normal, QRect(0, 0, 300, 200));
}

void TestWindowRules::itemFolders_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("wholePath");
    QTest::addColumn<QString>("sourceFolder");
    QTest::addColumn<QString>("backupFolder");
    // Relative to the test folder; "Ziel/ROOT$<test folder>/Daten/" exists, nothing below "Ziel2".
    QTest::addRow("folder, whole path") << u"Daten"_s << u"Ziel"_s << true << u"Daten"_s << u"Ziel/ROOT$/Daten/"_s;
    // For a pattern or a single file, the source folder is the file's parent and the backup folder
    // has no trailing slash.
    QTest::addRow("file pattern") << u"Daten/*.doc"_s << u"Ziel"_s << true << u"Daten"_s << u"Ziel/ROOT$/Daten"_s;
    QTest::addRow("file") << u"Daten/brief.txt"_s << u"Ziel"_s << true << u"Daten"_s << u"Ziel/ROOT$/Daten"_s;
    // Without the whole path, copies lie straight in the destination.
    QTest::addRow("copies in the destination") << u"Daten"_s << u"Ziel"_s << false << u"Daten"_s << u"Ziel/"_s;
    // Ziel2/Neu does not exist, so its parent Ziel2 is given instead.
    QTest::addRow("missing copy folder: its parent")
        << u"Daten"_s << u"Ziel2/Neu"_s << false << u"Daten"_s << u"Ziel2"_s;
    // Everything from the bracketed variable on is dropped, leaving Ziel/.
    QTest::addRow("variables cut") << u"Daten"_s << u"Ziel/[dddd]/x"_s << true << u"Daten"_s << u"Ziel/"_s;
}

void TestWindowRules::itemFolders()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, wholePath);
    QFETCH(QString, sourceFolder);
    QFETCH(QString, backupFolder);
    TestEnv env;
    const QString root = env.path(u"w"_s);
    QDir().mkpath(root + u"/Daten"_s);
    env.writeFile(u"w/Daten/brief.txt"_s, "x");
    // root is absolute, so ROOT$ + root builds Ziel/ROOT$/…/w/Daten, the tree the whole-path rows
    // expect.
    QDir().mkpath(root + u"/Ziel/ROOT$"_s + root + u"/Daten"_s);
    QDir().mkpath(root + u"/Ziel2"_s);

    JobItem item;
    item.backupFrom = root + u'/' + source;
    item.backupTo = root + u'/' + destination;
    item.preservePath = wholePath;
    QCOMPARE(sourceFolderOf(item), root + u'/' + sourceFolder);
    // The data rows cannot know the test folder, so their ROOT$ marker is expanded to ROOT$
    // followed by root before comparing.
    QCOMPARE(backupFolderOf(item), root + u'/' + QString(backupFolder).replace(u"ROOT$"_s, u"ROOT$"_s + root));
}

void TestWindowRules::launcherExecLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("exec");
    // A program path without blanks stays bare, while the job argument is quoted in every row.
    QTest::addRow("plain") << u"/usr/bin/qvsafe"_s << u"/home/a/Daily.qvb"_s
                           << uR"(/usr/bin/qvsafe /start "/home/a/Daily.qvb")"_s;
    QTest::addRow("blank") << u"/usr/bin/qvsafe"_s << u"/home/a/Mein Job.qvb"_s
                           << uR"(/usr/bin/qvsafe /start "/home/a/Mein Job.qvb")"_s;
    // Desktop Entry Exec quoting: a program path with a blank is quoted, and inside quotes a quote
    // and a dollar each get a backslash while a percent sign is doubled.
    QTest::addRow("quote, dollar, percent") << u"/opt/q v/qvsafe"_s << u"/home/a/\"$x\" 100%.qvb"_s
                                            << uR"("/opt/q v/qvsafe" /start "/home/a/\"\$x\" 100%%.qvb")"_s;
}

void TestWindowRules::launcherExecLine()
{
    QFETCH(QString, program);
    QFETCH(QString, job);
    QFETCH(QString, exec);
    DesktopLauncher launcher;
    launcher.path = program;
    // The job goes in as its own argument, so execLine() alone does the quoting.
    launcher.arguments = {u"/start"_s, job};
    QCOMPARE(launcher.execLine(), exec);
}

void TestWindowRules::launcherFileAndErrors()
{
    TestEnv env;
    DesktopLauncher launcher;
    launcher.path = u"/usr/bin/qvsafe"_s;
    launcher.arguments = {u"/start"_s, uR"(C:\Jobs\Daily.qvb)"_s};
    launcher.name = u"Daily"_s;
    launcher.description = u"Daily"_s;
    launcher.iconName = u"io.github.quarvel.qvsafe"_s;
    try {
        // With no fileName set, saving fails with error 52 even though replacing is allowed.
        launcher.saveLink(true);
        QFAIL("an empty file name was accepted");
    } catch (const QvError& error) {
        QCOMPARE(error.number(), 52);
    }

    launcher.fileName = env.path(u"Daily.desktop"_s);
    // false forbids replacing, which passes here because the file does not exist yet.
    launcher.saveLink(false);
    const QString content = QString::fromUtf8(TestEnv::readFile(launcher.fileName));
    QVERIFY(content.startsWith(u"[Desktop Entry]\nType=Application\n"_s));
    QVERIFY(content.contains(u"\nName=Daily\n"_s));
    // The backslashes are escaped once for the quoted argument and once for the key's value.
    QVERIFY2(content.contains(uR"(Exec=/usr/bin/qvsafe /start "C:\\\\Jobs\\\\Daily.qvb")"_s), qPrintable(content));
    QVERIFY(content.contains(u"\nIcon=io.github.quarvel.qvsafe\n"_s));
    // The launcher file is made executable for its owner.
    QVERIFY(QFileInfo(launcher.fileName).permissions() & QFile::ExeOwner);

    try {
        // The same call again now fails with 58, since the file exists and replacing is not
        // allowed.
        launcher.saveLink(false);
        QFAIL("an existing launcher was overwritten");
    } catch (const QvError& error) {
        QCOMPARE(error.number(), 58);
    }
    launcher.name = u"Täglich"_s;
    launcher.saveLink(true); // replaced
    // The new name is written as UTF-8 bytes.
    QVERIFY(TestEnv::readFile(launcher.fileName).contains("Name=T\xc3\xa4glich\n"));
}

void TestWindowRules::shortcutFailureIsShown()
{
    TestEnv env;
    // A plain file named keinOrdner makes the folder keinOrdner/sub impossible to create.
    env.writeFile(u"keinOrdner"_s, "a file where the folder should be");
    QVERIFY(!createShortcut(*env.ctx, env.path(u"keinOrdner/sub"_s), u"/usr/bin/qvsafe"_s, u"Daily"_s,
                            {u"/start"_s, u"/x.qvb"_s}, ShortcutLocation::Folder));
    // The failure shows exactly one box, with the shortcut's name in its text and critical
    // buttons.
    QCOMPARE(env.ui.boxes.size(), 1);
    QVERIFY(env.ui.boxes[0].text.startsWith(u"Fehler beim Erstellen der Verknüpfung: Daily "_s));
    QCOMPARE(env.ui.boxes[0].buttons, vb::Critical);

    // Ordner does not exist yet; the call creates it and writes the name plus .desktop inside.
    QVERIFY(createShortcut(*env.ctx, env.path(u"Ordner/"_s), u"/usr/bin/qvsafe"_s, u"Daily"_s, {u"/start"_s},
                           ShortcutLocation::Folder));
    QVERIFY(QFile::exists(env.path(u"Ordner/Daily.desktop"_s)));
}

QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
