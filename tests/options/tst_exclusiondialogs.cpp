/*
 * Tests the exclusion list dialog and its entry dialog in job mode and in global mode, driving
 * both through their named child widgets. A modal dialog is handled by scheduling an action with
 * onNextModal before the step that opens it, so the test keeps control while exec() blocks. Each
 * test builds a fresh TestEnv, seeds the settings or the job table, works the dialog, and then
 * checks what reached the settings store or the job's exclusion rows. The helpers find widgets by
 * object name and abort the run when a name is missing.
 */
#include "ModalDriver.h"
#include "TestEnv.h"

#include "engine/ui/ExclusionEntryDialog.h"
#include "engine/ui/ExclusionListDialog.h"
#include "store/JobItems.h"
#include "windows/ui/JobOptionsDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Finds a child by object name and type; qFatal ends the whole run when none matches, so a renamed
// control fails loudly instead of crashing on a null pointer.
template <typename T> T* child(QWidget* parent, const QString& name)
{
    T* widget = parent->findChild<T*>(name);
    if (!widget)
        qFatal("no control %s", qPrintable(name));
    return widget;
}

// The tests rely on the button's handler, including any modal exec() it starts, having finished by
// the time click returns.
void click(QWidget* parent, const QString& name)
{
    child<QAbstractButton>(parent, name)->click();
}

// The dialog's entries are the top-level items of the tree widget named lvwFiles.
QTreeWidget* list(QWidget* dialog)
{
    return child<QTreeWidget>(dialog, u"lvwFiles"_s);
}

// The entries as "text" for ticked ones and "-text" for unticked ones; do-not-notify entries in normal type.
QStringList entries(QWidget* dialog)
{
    QStringList result;
    QTreeWidget* view = list(dialog);
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = view->topLevelItem(i);
        QString text = item->text(0);
        // A non-bold first column marks a do-not-notify entry. The prefix is added before the tick
        // marker, so an unticked one reads "-(nicht melden) text".
        if (!item->font(0).bold())
            text = u"(nicht melden) "_s + text;
        result << (item->checkState(0) == Qt::Checked ? text : u'-' + text);
    }
    return result;
}

// Sets the state directly instead of clicking; the dialog still reacts, as jobModeListsAndRemoves
// shows by seeing m_changed turn true afterwards.
void untick(QWidget* dialog, int row)
{
    list(dialog)->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
}

QString setting(AppContext& ctx, const QString& name)
{
    // "<absent>" comes back when the value does not exist, so a test can tell a missing value from
    // an empty one.
    return ctx.registry.textValue(RegRoot::CurrentUser, RegKeys::Settings, name, u"<absent>"_s);
}

void setSetting(AppContext& ctx, const QString& name, const QString& value)
{
    ctx.registry.setTextValue(RegRoot::CurrentUser, RegKeys::Settings, name, value);
}

// Adds one entry through the element dialog (which must be the next modal one).
void addThroughElementDialog(const QString& pattern, bool dontSay, bool* dontSayEnabled = nullptr)
{
    // Captures by value because the action runs later from the timer, after this function has
    // returned. dontSayEnabled must therefore point at a variable that outlives the dialog.
    onNextModal(u"exclusionEntryDialog"_s, [=](QDialog* element) {
        if (dontSayEnabled)
            *dontSayEnabled = child<QRadioButton>(element, u"optDontSayFailures"_s)->isEnabled();
        QTest::keyClicks(child<QLineEdit>(element, u"txtPattern"_s), pattern);
        if (dontSay)
            click(element, u"optDontSayFailures"_s);
        click(element, u"cmdAdd"_s);
    });
}
} // namespace

class TestExclusionDialogs : public QObject {
    Q_OBJECT

private slots:
    void jobModeListsAndRemoves();
    void jobModeAddFromJobSettings();
    void globalModeListsBothSettings();
    void globalModeAddAndFolder();
    void cancelWritesNothingAndDropsDontSayList();
    void overLongJobPatternIsRefused();
};

void TestExclusionDialogs::jobModeListsAndRemoves()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    setSetting(ctx, u"DontSayFailuresAbout"_s, u"|/home/a/x.txt"_s);
    Recordset& table = *ctx.job.table;
    JobItems::appendJobColumns(table);
    JobItems::addItem(table, JobItem{.backupFrom = u"/home/a/"_s, .backupTo = u"/mnt/b/"_s});
    // Duplicate patterns are kept as separate rows, and the list shows all three of them.
    JobItems::setExclusionRows(table, JobItems::JobExclusionRowId, {u"*.tmp"_s, u"*.bak"_s, u"*.tmp"_s});

    ExclusionListDialog dialog(ctx, nullptr);
    dialog.loadList(true);
    dialog.show();
    QCOMPARE(entries(&dialog), (QStringList{u"*.tmp"_s, u"*.bak"_s, u"*.tmp"_s}));
    QVERIFY(!dialog.m_changed);
    // Unticking index 2 drops only the second "*.tmp"; OK writes the remaining two rows in their
    // order.
    untick(&dialog, 2);
    QVERIFY(dialog.m_changed);
    click(&dialog, u"cmdOK"_s);
    QCOMPARE(JobItems::exclusionRows(table, JobItems::JobExclusionRowId), (QStringList{u"*.tmp"_s, u"*.bak"_s}));
    // The job item survives the rewrite of the exclusion rows, and in job mode the global
    // do-not-notify setting is left untouched.
    QCOMPARE(JobItems::readItems(table).size(), 1);
    QCOMPARE(setting(ctx, u"DontSayFailuresAbout"_s), u"|/home/a/x.txt"_s);
}

void TestExclusionDialogs::jobModeAddFromJobSettings()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    Recordset& table = *ctx.job.table;
    JobItems::appendJobColumns(table);

    QStringList shown;
    bool dontSayEnabled = true;
    // The dialogs nest: this action runs inside the list dialog's exec() and schedules the entry
    // dialog before clicking cmdAdd, so both actions have finished before the click on cmdExcluded
    // returns.
    onNextModal(u"exclusionListDialog"_s, [&](QDialog* dialog) {
        addThroughElementDialog(u"*.iso"_s, false, &dontSayEnabled);
        click(dialog, u"cmdAdd"_s);
        shown = entries(dialog);
        click(dialog, u"cmdOK"_s);
    });
    JobOptionsDialog options(ctx, nullptr);
    options.show();
    click(&options, u"cmdExcluded"_s);

    // In job mode the do-not-notify option is disabled. The pattern goes into the job's rows and
    // marks the job changed, while the global ExcludedFiles setting stays absent.
    QVERIFY(!dontSayEnabled);
    QCOMPARE(shown, QStringList{u"*.iso"_s});
    QCOMPARE(JobItems::exclusionRows(table, JobItems::JobExclusionRowId), QStringList{u"*.iso"_s});
    QVERIFY(ctx.job.changed);
    QCOMPARE(setting(ctx, u"ExcludedFiles"_s), u"<absent>"_s);

    // The list reports no change when nothing was changed.
    ctx.job.changed = false;
    onNextModal(u"exclusionListDialog"_s, [&](QDialog* dialog) { click(dialog, u"cmdOK"_s); });
    // showList returns false when OK closes the list without any change.
    QVERIFY(!ExclusionListDialog::showList(ctx, nullptr, true));
}

void TestExclusionDialogs::globalModeListsBothSettings()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    setSetting(ctx, u"ExcludedFiles"_s, u"*.alt|*.tmp||*.bak"_s);
    // A leading "?...?" part is dropped; an empty element joins a "|" to the entry before it.
    setSetting(ctx, u"DontSayFailuresAbout"_s, u"?x?|/home/a/x.txt||/home/a/y"_s);

    ExclusionListDialog dialog(ctx, nullptr);
    dialog.loadList(false);
    dialog.show();
    // Trace: "?x?" is dropped, and "/home/a/x.txt" joined with the empty element gives
    // "/home/a/x.txt|". The ExcludedFiles entries come first, in bold.
    QCOMPARE(entries(&dialog), (QStringList{u"*.alt"_s, u"*.tmp"_s, u"*.bak"_s, u"(nicht melden) /home/a/x.txt|"_s,
                                            u"(nicht melden) /home/a/y"_s}));
    untick(&dialog, 1);
    untick(&dialog, 4);
    click(&dialog, u"cmdOK"_s);
    // Written lists start with "|" and keep only ticked entries, so "*.tmp" and "/home/a/y" are
    // gone. The joined entry keeps its trailing "|".
    QCOMPARE(setting(ctx, u"ExcludedFiles"_s), u"|*.alt|*.bak"_s);
    QCOMPARE(setting(ctx, u"DontSayFailuresAbout"_s), u"|/home/a/x.txt|"_s);
}

void TestExclusionDialogs::globalModeAddAndFolder()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    setSetting(ctx, u"ExcludedFiles"_s, u"|*.tmp"_s);
    const QString folder = env.path(u"home/Cache"_s);
    QDir().mkpath(folder);

    ExclusionListDialog dialog(ctx, nullptr);
    dialog.loadList(false);
    dialog.show();
    untick(&dialog, 0); // saved before the element dialog opens
    bool dontSayEnabled = false;
    addThroughElementDialog(folder, false, &dontSayEnabled);
    click(&dialog, u"cmdAdd"_s);
    // Outside job mode the do-not-notify option is enabled.
    QVERIFY(dontSayEnabled);
    QCOMPARE(setting(ctx, u"ExcludedFiles"_s), u"|"_s + folder + u"/*"_s);
    addThroughElementDialog(u"/home/a/laut.log"_s, true);
    click(&dialog, u"cmdAdd"_s);
    QCOMPARE(setting(ctx, u"DontSayFailuresAbout"_s), u"|/home/a/laut.log"_s);
    // After the saves the unticked "*.tmp" is no longer shown, and the do-not-notify entry lists
    // second.
    QCOMPARE(entries(&dialog), (QStringList{folder + u"/*"_s, u"(nicht melden) /home/a/laut.log"_s}));

    // Closing the element dialog adds nothing.
    onNextModal(u"exclusionEntryDialog"_s, [](QDialog* element) {
        QTest::keyClicks(child<QLineEdit>(element, u"txtPattern"_s), u"*.nie"_s);
        click(element, u"cmdClose"_s);
    });
    click(&dialog, u"cmdAdd"_s);
    // The count stays at two: the entry dialog closed with cmdClose added nothing.
    QCOMPARE(entries(&dialog).size(), 2);
}

void TestExclusionDialogs::cancelWritesNothingAndDropsDontSayList()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    setSetting(ctx, u"ExcludedFiles"_s, u"|*.tmp"_s);
    setSetting(ctx, u"DontSayFailuresAbout"_s, u"|/home/a/x.txt"_s);
    QVERIFY(ctx.dontSay.isDontSayFile(ctx.registry, u"/home/a/x.txt"_s));
    setSetting(ctx, u"DontSayFailuresAbout"_s, u"|/home/a/y.txt"_s);
    // ctx.dontSay answers from the list it prepared on the first query, not from the setting's
    // current value.
    QVERIFY(ctx.dontSay.isDontSayFile(ctx.registry, u"/home/a/x.txt"_s)); // still the prepared list

    ExclusionListDialog dialog(ctx, nullptr);
    dialog.loadList(false);
    dialog.show();
    untick(&dialog, 0);
    click(&dialog, u"cmdCancel"_s);
    QCOMPARE(setting(ctx, u"ExcludedFiles"_s), u"|*.tmp"_s);
    // Cancel writes nothing to ExcludedFiles but drops the prepared list, so the next query reads
    // the setting again and finds y.txt instead of x.txt.
    QVERIFY(!ctx.dontSay.isDontSayFile(ctx.registry, u"/home/a/x.txt"_s));
    QVERIFY(ctx.dontSay.isDontSayFile(ctx.registry, u"/home/a/y.txt"_s));
}

// A pattern longer than the job's field would be stored cut: it is refused with a message and the dialog
// stays open for a shorter one.
void TestExclusionDialogs::overLongJobPatternIsRefused()
{
    TestEnv env;
    AppContext& ctx = *env.ctx;
    Recordset& table = *ctx.job.table;
    JobItems::appendJobColumns(table);
    // The length is 8 + 250 + 2 = 260 ASCII characters, so 260 bytes, above the 255 in the
    // message.
    const QString tooLong = u"/home/a/"_s + QString(250, u'x') + u"/*"_s;

    ExclusionEntryDialog dialog(ctx, nullptr);
    // setTaskOptions(true) opens the entry dialog in job mode, where the length check against the
    // job's field applies.
    dialog.setTaskOptions(true);
    dialog.show();
    QTest::keyClicks(child<QLineEdit>(&dialog, u"txtPattern"_s), tooLong);
    click(&dialog, u"cmdAdd"_s);
    // Exactly one message box is recorded, and its text ends with the refused path.
    QCOMPARE(env.ui.boxes.size(), 1);
    QCOMPARE(env.ui.boxes[0].text, u"Der Pfad ist zu lang (höchstens 255 Bytes):\r\n"_s + tooLong);
    QVERIFY(dialog.isVisible() && !dialog.added());
    QVERIFY(JobItems::exclusionRows(table, JobItems::JobExclusionRowId).isEmpty());

    // setText is enough here; the shorter pattern is accepted at once and written into the job's
    // rows.
    child<QLineEdit>(&dialog, u"txtPattern"_s)->setText(u"*.iso"_s);
    click(&dialog, u"cmdAdd"_s);
    QVERIFY(dialog.added());
    QCOMPARE(JobItems::exclusionRows(table, JobItems::JobExclusionRowId), QStringList{u"*.iso"_s});
}

// QTEST_MAIN creates the QApplication that onNextModal's timers are parented to.
QTEST_MAIN(TestExclusionDialogs)
#include "tst_exclusiondialogs.moc"
