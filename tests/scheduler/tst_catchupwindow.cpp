/*
 * Exercises the catch-up window, to which definitions are offered by Id. Each Fixture holds a
 * fresh table of three definitions and a window whose run callback records job files in runs.
 * Offers of unknown Ids show nothing, and later offers add rows or append descriptions to rows
 * already shown. The buttons run the rows, remind again after an hour on the test clock, skip
 * them, or request planning.
 */
#include "TestEnv.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ui/CatchUpWindow.h"
#include "store/Recordset.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// The window shows the base name, such as "Auftrag 1", as the row's job title.
QString jobOf(int id)
{
    return u"/jobs/Auftrag "_s + QString::number(id) + u".qvb"_s;
}

void setDefinitions(AppContext& ctx, const QList<std::pair<int, QString>>& descriptions)
{
    // Replaces the whole table, so a later call drops every definition it does not list; one test
    // uses this to delete Id 3.
    ctx.autoBackups = std::make_unique<Recordset>();
    appendAutoBackupColumns(*ctx.autoBackups);
    for (const auto& [id, description] : descriptions) {
        ctx.autoBackups->addNew();
        ctx.autoBackups->setField(col::Id, id);
        ctx.autoBackups->setField(col::File, jobOf(id));
        ctx.autoBackups->setField(col::Description, description);
    }
}

// The rows as shown: job title and description.
QStringList rows(CatchUpWindow& window)
{
    auto* list = window.findChild<QTreeWidget*>(u"lstAutoBackups"_s);
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0) + u" | "_s + list->topLevelItem(i)->text(1);
    return texts;
}

void click(CatchUpWindow& window, const QString& button)
{
    window.findChild<QPushButton*>(button)->click();
}

struct Fixture {
    TestEnv env;
    QStringList runs;
    // Members are initialized in declaration order, so env and runs exist before the window
    // captures them.
    CatchUpWindow window{*env.ctx, [this](const QString& job) { runs << job; }};

    // The definitions are set in the constructor body, after the window has been built.
    Fixture() { setDefinitions(*env.ctx, {{1, u"Täglich"_s}, {2, u"Wöchentlich"_s}, {3, u"Monatlich"_s}}); }
};
} // namespace

class TestCatchUpWindow : public QObject {
    Q_OBJECT

private slots:
    void offersAreRowsOfOneWindow();
    void runNowRunsTheRowsInOrder();
    void remindLaterShowsTheWindowAgainAfterAnHour();
    void skippedRunsLeaveTheWindow();
};

void TestCatchUpWindow::offersAreRowsOfOneWindow()
{
    Fixture f;
    // Id 99 has no definition, so the window stays hidden.
    f.window.offer({99}); // deleted meanwhile
    QVERIFY(!f.window.isVisible());

    f.window.offer({1, 2});
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.window.windowTitle(), f.env.ctx->programTitle);
    auto* header = f.window.findChild<QTreeWidget*>(u"lstAutoBackups"_s)->headerItem();
    QCOMPARE((QStringList{header->text(0), header->text(1)}), (QStringList{u"Auftrag"_s, u"Beschreibung"_s}));
    QCOMPARE(rows(f.window), (QStringList{u"Auftrag 1 | Täglich"_s, u"Auftrag 2 | Wöchentlich"_s}));

    // A later offer while the window is open: a new row, and a row it holds already gains the description.
    f.window.offer({3, 1});
    // Offering Id 1 again appends its description to the existing row, separated by a comma,
    // instead of adding a row.
    QCOMPARE(rows(f.window), (QStringList{u"Auftrag 1 | Täglich, Täglich"_s, u"Auftrag 2 | Wöchentlich"_s,
                                          u"Auftrag 3 | Monatlich"_s}));
    QCOMPARE(f.window.offeredIds(), (QList<int>{1, 2, 3}));
    QVERIFY(f.runs.isEmpty());

    // "Planen..." asks for the list of automatic backups; the window stays.
    QSignalSpy plan(&f.window, &CatchUpWindow::planRequested);
    click(f.window, u"cmdPlanen"_s);
    QCOMPARE(plan.size(), 1);
    QVERIFY(f.window.isVisible());
}

void TestCatchUpWindow::runNowRunsTheRowsInOrder()
{
    Fixture f;
    f.window.offer({2, 1});
    // A definition deleted in the list meanwhile is not run.
    setDefinitions(*f.env.ctx, {{1, u"Täglich"_s}, {2, u"Wöchentlich"_s}});
    f.window.offer({3});
    QVERIFY(f.window.findChild<QPushButton*>(u"cmdJetzt"_s)->isDefault());
    click(f.window, u"cmdJetzt"_s);
    QCOMPARE(f.runs, (QStringList{jobOf(2), jobOf(1)}));
    QVERIFY(!f.window.isVisible());
    QVERIFY(f.window.offeredIds().isEmpty());
}

void TestCatchUpWindow::remindLaterShowsTheWindowAgainAfterAnHour()
{
    Fixture f;
    f.window.offer({1});
    click(f.window, u"cmdSpaeter"_s);
    QVERIFY(!f.window.isVisible());
    // 59 minutes 59 seconds are one second short; the next second makes exactly an hour.
    f.env.clock.advanceSecs(59 * 60 + 59);
    f.window.checkRemindTime();
    QVERIFY(!f.window.isVisible());
    f.env.clock.advanceSecs(1);
    f.window.checkRemindTime();
    QVERIFY(f.window.isVisible());
    QCOMPARE(rows(f.window), QStringList{u"Auftrag 1 | Täglich"_s});
    QVERIFY(f.runs.isEmpty());
}

void TestCatchUpWindow::skippedRunsLeaveTheWindow()
{
    Fixture f;
    f.window.offer({1, 2});
    click(f.window, u"cmdSpaeter"_s);
    // An offer while the reminder waits shows the window again at once.
    f.window.offer({3}); // shown again at once with all three
    QCOMPARE(f.window.offeredIds(), (QList<int>{1, 2, 3}));
    click(f.window, u"cmdNicht"_s);
    QVERIFY(!f.window.isVisible());
    // The reminder was stopped with them.
    f.env.clock.advanceSecs(2 * 60 * 60);
    f.window.checkRemindTime();
    QVERIFY(!f.window.isVisible());

    // After the skip, a fresh offer holds only the new row.
    f.window.offer({2});
    QCOMPARE(rows(f.window), QStringList{u"Auftrag 2 | Wöchentlich"_s});
    QVERIFY(f.runs.isEmpty());
}

QTEST_MAIN(TestCatchUpWindow)
#include "tst_catchupwindow.moc"
