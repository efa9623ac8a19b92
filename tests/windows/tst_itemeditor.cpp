/*
 * Drives the item editor dialog through its real child widgets, found by object name, inside a
 * fresh test environment for each test slot. init builds the environment and gives the job table
 * its item columns. Each test then seeds items through JobItems and opens the editor with
 * openEditor, which follows the same fill, remember, arrange, reset and show order that the
 * callers use. It then types, clicks, ticks or triggers actions and checks the dialog, the message
 * boxes recorded by the scripted UI and the stored job rows. Answers to boxes must be queued on
 * m_env->ui before the action that raises them, because they are used in order.
 */
#include "ModalDriver.h"
#include "TestEnv.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "store/Registry.h"
#include "windows/ui/ItemEditorDialog.h"
#include "windows/ui/RecordBinding.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

// The item editor driven through its real widgets, as the main window uses it: fill with the record binding,
// show, work the controls, read the result and the job table.
class tst_itemeditor : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed in cleanup, so no table rows, registry values or recorded
    // boxes carry over between slots; every helper below dereferences it and is only usable
    // between those two calls.
    std::unique_ptr<TestEnv> m_env;

    AppContext& ctx() { return *m_env->ctx; }
    // The job's record set that JobItems reads and writes; the editor's record binding moves its
    // current row.
    Recordset& table() { return *ctx().job.table; }
    QString tmp(const QString& relative = {}) { return m_env->path(relative); }
    // Creates the directory and any missing parents, then returns its full path; the result of
    // mkpath is ignored, so a failure shows up only in a later check.
    QString folder(const QString& relative)
    {
        QDir().mkpath(tmp(relative));
        return tmp(relative);
    }
    // Adds a ticked item and returns the number JobItems gives it; in recordBindingRoundTrip the
    // numbers count up from 1, and a new one gets the highest + 1.
    qint32 addItem(const QString& from, const QString& to, ZipFormat zip = ZipFormat::Plain)
    {
        return JobItems::addItem(table(), {.backupFrom = from, .backupTo = to, .checked = true, .zipFormat = zip});
    }
    // Walks all items each time; an unknown number yields a default JobItem, so a later comparison
    // fails instead of crashing.
    JobItem item(qint32 id)
    {
        for (const JobItem& each : JobItems::readItems(table())) {
            if (each.idBackup == id)
                return each;
        }
        return {};
    }
    // Sorted so comparisons do not depend on the order in which the exclusion rows are stored.
    QStringList exclusionRows(qint32 id)
    {
        QStringList rows = JobItems::exclusionRows(table(), JobItems::itemExclusionRowId(id));
        rows.sort();
        return rows;
    }

    // The callers' protocol: fill, remember the destination, arrange, clear the flags, show.
    std::unique_ptr<ItemEditorDialog> openEditor(qint32 id, QTreeWidget* list = nullptr)
    {
        auto editor = std::make_unique<ItemEditorDialog>(ctx());
        // Starts on the general tab; after a refused save the tests expect to find it there again.
        editor->selectTab(u"allgemein"_s);
        // Null for most tests; toolbarNavigation passes a list whose rows carry item numbers, and
        // the up and down actions are enabled from it.
        editor->m_listView = list;
        loadFormFromRecord(ctx(), editor.get(), table(), id);
        editor->setItemNumber(id);
        // The save compares against this value to decide whether to offer the new destination to
        // other items with the old one, as in destinationChangeAppliesToOtherItems.
        editor->m_oldDestination = editor->destination();
        editor->arrangeWindow();
        // Both flags are reset after filling and arranging, so only the test's own actions count
        // as changes; closingANewItemLeavesTheSourceEmpty relies on an untouched new item counting
        // as unchanged.
        editor->m_command = EditorCommand::Nothing;
        editor->m_dataChanged = false;
        editor->show();
        return editor;
    }

    // qFatal ends the whole run on a missing name, so a renamed control in the form fails loudly
    // instead of through a null pointer.
    template <typename T> static T* control(QWidget* form, const QString& name)
    {
        T* found = form->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // The text goes in as key presses after a clear, so the box's change handling runs as it would
    // for a user, not as for setText.
    static void typeInto(QWidget* form, const QString& name, const QString& text)
    {
        auto* box = control<QLineEdit>(form, name);
        box->clear();
        QTest::keyClicks(box, text);
    }
    // cmdAdd is the save button of the dialog.
    static void clickSave(QWidget* form) { QTest::mouseClick(control<QPushButton>(form, u"cmdAdd"_s), Qt::LeftButton); }
    // Returns the key stored as tab data, such as "allgemein", not the visible caption.
    static QString currentTab(QWidget* form)
    {
        auto* tabs = control<QTabWidget>(form, u"TabStrip"_s);
        return tabs->tabBar()->tabData(tabs->currentIndex()).toString();
    }
    // Texts of all boxes recorded so far, in the order they were shown.
    QStringList boxTexts()
    {
        QStringList texts;
        for (const ScriptedUi::Box& box : std::as_const(m_env->ui.boxes))
            texts << box.text;
        return texts;
    }

    // Searches only nodes already in the tree, so a child can be found only after its parent was
    // expanded; keys are the UserRole data, such as "*Fotos/2019".
    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& key)
    {
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() == key)
                return *it;
        }
        qFatal("no tree node %s", qPrintable(key));
    }
    // A tick set on the item reaches the dialog like a click on the check box.
    static void tick(QTreeWidget* tree, const QString& key, bool ticked)
    {
        // The node must already be loaded, since node() aborts otherwise.
        node(tree, key)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Only fully ticked nodes count; partly ticked or unticked ones are left out, and the result
    // is sorted for comparison.
    static QStringList tickedKeys(QTreeWidget* tree)
    {
        QStringList keys;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->checkState(0) == Qt::Checked)
                keys << (*it)->data(0, Qt::UserRole).toString();
        }
        keys.sort();
        return keys;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // The job table needs the item columns before any item can be added or the editor can bind
        // to it.
        JobItems::appendJobColumns(table());
    }
    void cleanup() { m_env.reset(); }

    void closingANewItemLeavesTheSourceEmpty()
    {
        const QString source = folder(u"Daten"_s);
        // "S&chliessen" after typing, and "&Speichern" with nothing changed, both count as cancelled.
        for (const QString& button : {u"cmdClose"_s, u"cmdAdd"_s}) {
            auto editor = openEditor(0);
            if (button == u"cmdClose"_s)
                typeInto(editor.get(), u"txtFields0"_s, source);
            else
                editor->setSource(source);
            QTest::mouseClick(control<QPushButton>(editor.get(), button), Qt::LeftButton);
            QVERIFY(!editor->isVisible());
            QCOMPARE(editor->result(), int(QDialog::Rejected));
            // A cancelled new item has its source cleared; a refused save in saveChecks keeps it
            // instead.
            QVERIFY(editor->source().isEmpty());
        }
        // Cancelling asks nothing and leaves the job unmarked.
        QVERIFY(m_env->ui.boxes.isEmpty());
        QVERIFY(!ctx().job.changed);
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("source"); // "$" stands for the temporary folder
        QTest::addColumn<QString>("destination");
        // One answer is queued for each question box, used in order.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("boxes"); // the start of each box's text
        QTest::addColumn<bool>("saved");
        // The destination expected after a save; the same value must also be stored as "lastpath"
        // in the registry.
        QTest::addColumn<QString>("savedDestination");

        // Rows whose boxes only report an error and need no answer.
        const QList<int> none;
        QTest::addRow("empty destination")
            << u"$/Daten"_s << u""_s << none << QStringList({u"Bitte füllen Sie beide Pfade aus!"_s}) << false << u""_s;
        QTest::addRow("blank source") << u"   "_s << u"$/Ziel"_s << none
                                      << QStringList({u"Bitte füllen Sie beide Pfade aus!"_s}) << false << u""_s;
        QTest::addRow("equal paths") << u"$/Daten"_s << u"$/Daten"_s << none
                                     << QStringList({u"Zwei gleiche Pfade werden nicht unterstützt!"_s}) << false
                                     << u""_s;
        // "$/./Daten/" names the same folder as "$/Daten", so the check works on the resolved
        // folder, not on the text.
        QTest::addRow("same folder spelled differently")
            << u"$/Daten"_s << u"$/./Daten/"_s << none << QStringList({u"Quelle und Ziel sind derselbe Ort."_s})
            << false << u""_s;
        QTest::addRow("destination inside the source")
            << u"$/Daten"_s << u"$/Daten/Sicherung"_s << none << QStringList({u"Das Ziel liegt in der Quelle."_s})
            << false << u""_s;
        // Containment is checked both ways: here a file inside the destination folder is refused.
        QTest::addRow("source inside the destination")
            << u"$/Daten/brief.txt"_s << u"$/Daten"_s << none << QStringList({u"Die Quelle liegt im Ziel."_s}) << false
            << u""_s;
        // The expected text shows that the box lists the refused path after a "\r\n" break.
        QTest::addRow("relative destination")
            << u"$/Daten"_s << u"Sicherung"_s << none
            << QStringList(
                   {u"Das Ziel ist kein vollständiger Pfad. Geben Sie den ganzen Pfad ab \"/\" an:\r\nSicherung"_s})
            << false << u""_s;
        // The comparison respects case: "$/daten" is not "$/Daten", so it is treated as another,
        // missing folder; the Yes answer then keeps it.
        QTest::addRow("case difference is another folder")
            << u"$/Daten"_s << u"$/daten"_s << QList<int>({vb::Yes})
            << QStringList({u"Dieser Pfad ist nicht zugreifbar: \r\n\r\n$/daten\r\n\r\nMöchten Sie"_s}) << true
            << u"$/daten"_s;
        // "$/Daten2" starts with "$/Daten" but is not inside it, so the containment check goes by
        // whole path parts, not by text prefix.
        QTest::addRow("sibling with a common prefix")
            << u"$/Daten"_s << u"$/Daten2"_s << QList<int>({vb::Yes})
            << QStringList({u"Dieser Pfad ist nicht zugreifbar: \r\n\r\n$/Daten2\r\n\r\nMöchten Sie"_s}) << true
            << u"$/Daten2"_s;
        // The source is saved trimmed, and an existing destination gets a trailing slash added.
        QTest::addRow("existing paths: the destination gets its slash")
            << u" $/Daten "_s << u"$/Ziel"_s << none << QStringList() << true << u"$/Ziel/"_s;
        QTest::addRow("file pattern source is not looked up")
            << u"$/Daten/*.doc"_s << u"$/Ziel/"_s << none << QStringList() << true << u"$/Ziel/"_s;
        QTest::addRow("single file source")
            << u"$/Daten/brief.txt"_s << u"$/Ziel"_s << none << QStringList() << true << u"$/Ziel/"_s;
        // A missing source asks with OK and Cancel; Cancel refuses the save, OK in the next row
        // saves anyway.
        QTest::addRow("unreachable source, Cancel")
            << u"$/Fehlt"_s << u"$/Ziel"_s << QList<int>({vb::Cancel})
            << QStringList({u"Dieser Pfad ist nicht zugreifbar:\r\n\r\n$/Fehlt"_s}) << false << u""_s;
        QTest::addRow("unreachable source, OK")
            << u"$/Fehlt"_s << u"$/Ziel"_s << QList<int>({vb::OK})
            << QStringList({u"Dieser Pfad ist nicht zugreifbar:\r\n\r\n$/Fehlt"_s}) << true << u"$/Ziel/"_s;
        QTest::addRow("missing destination, No")
            << u"$/Daten"_s << u"$/Neu"_s << QList<int>({vb::No})
            << QStringList({u"Dieser Pfad ist nicht zugreifbar: \r\n\r\n$/Neu\r\n\r\nMöchten Sie"_s}) << false << u""_s;
        // A missing destination accepted with Yes is kept exactly as typed, without the slash an
        // existing one gets.
        QTest::addRow("missing destination, Yes: kept as typed")
            << u"$/Daten"_s << u"$/Neu"_s << QList<int>({vb::Yes})
            << QStringList({u"Dieser Pfad ist nicht zugreifbar: \r\n\r\n$/Neu\r\n\r\nMöchten Sie"_s}) << true
            << u"$/Neu"_s;
        QTest::addRow("destination with a variable is not looked up")
            << u"$/Daten"_s << u"$/Neu/[dddd]"_s << none << QStringList() << true << u"$/Neu/[dddd]"_s;
        QTest::addRow("tape destination is not looked up")
            << u"$/Daten"_s << u"\\\\.\\tape0"_s << none << QStringList() << true << u"\\\\.\\tape0"_s;
        // After "$" is expanded the destination is longer than 302 characters, so the Yes answer
        // to the first box is followed by a second box about the length, and nothing is saved.
        const QString tooLong = u"$/"_s + QString(300, u'x');
        QTest::addRow("destination too long for its field")
            << u"$/Daten"_s << tooLong << QList<int>({vb::Yes})
            << QStringList({u"Dieser Pfad ist nicht zugreifbar"_s, u"Der Pfad ist zu lang"_s}) << false << u""_s;
    }

    void saveChecks()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, boxes);
        QFETCH(bool, saved);
        QFETCH(QString, savedDestination);
        // Fixed layout for every row: Daten, Ziel and Daten/brief.txt exist, so paths such as
        // Fehlt and Neu are missing.
        folder(u"Daten"_s);
        folder(u"Ziel"_s);
        m_env->writeFile(u"Daten/brief.txt"_s, "x");
        // Replaces each "$" with the temporary root, in the paths typed and in the expected box
        // texts alike.
        const auto expand = [this](QString text) { return text.replace(u'$', tmp()); };
        // Queued before the click, since the boxes are raised during the save.
        for (int answer : answers)
            m_env->ui.queueAnswer(answer);

        auto editor = openEditor(0);
        typeInto(editor.get(), u"txtFields0"_s, expand(source));
        typeInto(editor.get(), u"txtFields1"_s, expand(destination));
        clickSave(editor.get());

        const QStringList shown = boxTexts();
        // The number of boxes must match exactly, while each text is only checked by its start.
        QCOMPARE(shown.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(shown[i].startsWith(expand(boxes[i])), qPrintable(shown[i]));
        // The dialog closes only on a save that goes through.
        QCOMPARE(editor->isVisible(), !saved);
        QCOMPARE(ctx().job.changed, saved);
        if (saved) {
            QCOMPARE(editor->result(), int(QDialog::Accepted));
            // The source is compared trimmed, as the " $/Daten " row expects.
            QCOMPARE(editor->source(), expand(source).trimmed());
            QCOMPARE(editor->destination(), expand(savedDestination));
            QCOMPARE(ctx().registry.textValue(RegRoot::CurrentUser, RegKeys::App, u"lastpath"_s),
                     expand(savedDestination));
        } else {
            // A refused save leaves the dialog on the general tab, where the path boxes are.
            QCOMPARE(currentTab(editor.get()), u"allgemein"_s);
            // Unlike a cancel, a refused save keeps the typed source, unless the source itself was
            // blank.
            QVERIFY(!editor->source().isEmpty() || source.trimmed().isEmpty()); // not cancelled
        }
    }

    void refusedPathGetsTheFocus()
    {
        folder(u"Daten"_s);
        m_env->ui.queueAnswer(vb::Cancel);
        auto editor = openEditor(0);
        // The editor must be the active window, or QApplication::focusWidget would not report the
        // source box.
        QApplication::setActiveWindow(editor.get());
        typeInto(editor.get(), u"txtFields0"_s, tmp(u"Fehlt"_s));
        typeInto(editor.get(), u"txtFields1"_s, tmp(u"Daten"_s));
        // Index 1 is the files tab; the refused save has to switch back to the general tab.
        control<QTabWidget>(editor.get(), u"TabStrip"_s)->setCurrentIndex(1);
        clickSave(editor.get());
        QCOMPARE(currentTab(editor.get()), u"allgemein"_s);
        auto* sourceBox = control<QLineEdit>(editor.get(), u"txtFields0"_s);
        QCOMPARE(QApplication::focusWidget(), sourceBox);
        QCOMPARE(sourceBox->selectedText(), tmp(u"Fehlt"_s));
        // The box for a missing source carries OK, Cancel and the Critical sign.
        QCOMPARE(m_env->ui.boxes.first().buttons, vb::OKCancel | vb::Critical);
    }

    void hiddenDestinationIsNotChecked()
    {
        const QString source = folder(u"Daten"_s);
        const qint32 id = addItem(source, tmp(u"Ziel"_s));
        auto editor = openEditor(id);
        // Cleared directly, so the item's stored destination is gone from the form.
        control<QLineEdit>(editor.get(), u"txtFields1"_s)->clear();
        typeInto(editor.get(), u"txtFields0"_s, source);
        // The files tab hides the destination box from view, but it still counts.
        control<QTabWidget>(editor.get(), u"TabStrip"_s)->setCurrentIndex(1);
        clickSave(editor.get());
        QCOMPARE(boxTexts(), QStringList({u"Bitte füllen Sie beide Pfade aus!"_s}));

        // The backup wizard hides it: then it is neither required nor looked up.
        editor->setDestinationShown(false);
        editor->setDestination(tmp(u"Fehlt"_s));
        clickSave(editor.get());
        QVERIFY(!editor->isVisible());
        QCOMPARE(m_env->ui.boxes.size(), 1);
    }

    void destinationChangeAppliesToOtherItems_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addRow("Yes") << int(vb::Yes);
        QTest::addRow("No") << int(vb::No);
    }

    void destinationChangeAppliesToOtherItems()
    {
        QFETCH(int, answer);
        const QString source = folder(u"Daten"_s);
        const QString oldTo = folder(u"Alt"_s) + u'/';
        const QString newTo = folder(u"Neu"_s) + u'/';
        const qint32 edited = addItem(source, oldTo);
        // Same folder in capitals: on Yes it is changed too, so this match ignores case, unlike
        // the path checks in saveChecks.
        const qint32 second = addItem(source, oldTo.toUpper());
        // A second exact match, so the question covers more than one other item.
        const qint32 third = addItem(source, oldTo);
        // Already points at the new folder and must keep it whatever the answer.
        const qint32 elsewhere = addItem(source, newTo);
        // The single question box of this test is answered by the data row's choice.
        m_env->ui.queueAnswer(answer);

        auto editor = openEditor(edited);
        typeInto(editor.get(), u"txtFields1"_s, newTo);
        clickSave(editor.get());
        QVERIFY(!editor->isVisible());
        QCOMPARE(m_env->ui.boxes.size(), 1);
        // The question quotes the old and the new destination, each with its trailing slash.
        QCOMPARE(m_env->ui.boxes.first().text,
                 u"Der Zielpfad wurde geändert. Sollen die restlichen Einträge im Auftrag, die auf \""_s + oldTo +
                     u"\" verweisen, ebenfalls auf \""_s + newTo + u"\" gesetzt werden?"_s);
        QCOMPARE(m_env->ui.boxes.first().buttons, vb::YesNo | vb::Question);

        // The edited item itself is written by the caller through the record binding.
        saveFormToRecord(editor.get(), table());
        QCOMPARE(item(edited).backupTo, newTo);
        const bool yes = answer == vb::Yes;
        QCOMPARE(item(second).backupTo, yes ? newTo : oldTo.toUpper());
        QCOMPARE(item(third).backupTo, yes ? newTo : oldTo);
        QCOMPARE(item(elsewhere).backupTo, newTo);
    }

    void noDestinationQuestionWithoutOtherItemsOrForANewItem()
    {
        const QString source = folder(u"Daten"_s);
        const QString oldTo = folder(u"Alt"_s) + u'/';
        addItem(source, oldTo);
        auto editor = openEditor(0);
        // Set by hand to a destination another item uses, yet the new item (number 0) still gets
        // no question.
        editor->m_oldDestination = oldTo;
        typeInto(editor.get(), u"txtFields0"_s, source);
        typeInto(editor.get(), u"txtFields1"_s, folder(u"Neu"_s) + u'/');
        clickSave(editor.get());
        QVERIFY(!editor->isVisible());
        QVERIFY(m_env->ui.boxes.isEmpty());
    }

    void tickRules()
    {
        const QString source = folder(u"Daten"_s);
        // Layout: Fotos holds 2018, 2019/a, 2019/b, 2020 and liesmich.txt; Musik and notiz.txt sit
        // beside it.
        for (const QString& sub : {u"Fotos/2018"_s, u"Fotos/2019/a"_s, u"Fotos/2019/b"_s, u"Fotos/2020"_s, u"Musik"_s})
            folder(u"Daten/"_s + sub);
        m_env->writeFile(u"Daten/Fotos/liesmich.txt"_s, "x");
        m_env->writeFile(u"Daten/notiz.txt"_s, "x");
        const qint32 id = addItem(source, folder(u"Ziel"_s));
        const qint32 other = addItem(source, folder(u"Ziel2"_s));
        // The other item excludes "*Fotos", which this item's ticks must leave alone.
        seedOtherItemRow(other);

        auto editor = openEditor(id);
        editor->selectTab(u"dateien"_s);
        auto* tree = control<QTreeWidget>(editor.get(), u"tvFiles"_s);
        QVERIFY(tree->isVisible());
        QCOMPARE(tree->topLevelItemCount(), 3); // folders first, then files
        QCOMPARE(tree->topLevelItem(0)->text(0), u"Fotos"_s);
        QCOMPARE(tree->topLevelItem(2)->text(0), u"notiz.txt"_s);
        // With no exclusion rows for this item, every top-level node starts ticked.
        QCOMPARE(tickedKeys(tree), QStringList({u"*Fotos"_s, u"*Musik"_s, u"*notiz.txt"_s}));

        tick(tree, u"*Fotos"_s, false);
        QVERIFY(editor->m_dataChanged);
        // Unticking a folder stores one row for the folder alone, not for its contents.
        QCOMPARE(exclusionRows(id), QStringList({u"*Fotos"_s}));

        // Expanding loads the level with the folder's own tick.
        tree->expandItem(node(tree, u"*Fotos"_s));
        // Four children are loaded: 2018, 2019, 2020 and liesmich.txt; the grandchildren of 2019
        // stay unloaded.
        QCOMPARE(node(tree, u"*Fotos"_s)->childCount(), 4);
        QCOMPARE(tickedKeys(tree), QStringList({u"*Musik"_s, u"*notiz.txt"_s}));

        // Ticking a child under an excluded folder replaces the folder's row with one row for each
        // unticked sibling, and the folder shows ticked again.
        tick(tree, u"*Fotos/2019"_s, true);
        QCOMPARE(exclusionRows(id), QStringList({u"*Fotos/2018"_s, u"*Fotos/2020"_s, u"*Fotos/liesmich.txt"_s}));
        QCOMPARE(tickedKeys(tree), QStringList({u"*Fotos"_s, u"*Fotos/2019"_s, u"*Musik"_s, u"*notiz.txt"_s}));

        // Fotos is ticked again by now; unticking and ticking it brings it back whole: its own row and every
        // row below it go.
        QCOMPARE(node(tree, u"*Fotos"_s)->checkState(0), Qt::Checked);
        tick(tree, u"*Fotos"_s, false);
        tick(tree, u"*Fotos"_s, true);
        QVERIFY(exclusionRows(id).isEmpty());
        // Seven ticked nodes: Fotos, its four loaded children, Musik and notiz.txt; 2019's
        // children are still not loaded.
        QCOMPARE(tickedKeys(tree).size(), 7);

        // Deeper: Fotos unticked again, then a folder two levels down ticked: the unticked neighbours on every
        // level of its path get rows of their own.
        tick(tree, u"*Fotos"_s, false);
        // Unticking Fotos removes the rows below it, leaving only its own.
        QCOMPARE(exclusionRows(id), QStringList({u"*Fotos"_s}));
        tree->expandItem(node(tree, u"*Fotos/2019"_s));
        // Rows go to siblings on both levels of the path: 2018, 2020 and liesmich.txt under Fotos,
        // and b under 2019.
        tick(tree, u"*Fotos/2019/a"_s, true);
        QCOMPARE(exclusionRows(id),
                 QStringList({u"*Fotos/2018"_s, u"*Fotos/2019/b"_s, u"*Fotos/2020"_s, u"*Fotos/liesmich.txt"_s}));
        QCOMPARE(tickedKeys(tree),
                 QStringList({u"*Fotos"_s, u"*Fotos/2019"_s, u"*Fotos/2019/a"_s, u"*Musik"_s, u"*notiz.txt"_s}));
        // Unticking and ticking Fotos again clears all rows before the last step.
        tick(tree, u"*Fotos"_s, false);
        tick(tree, u"*Fotos"_s, true);

        tick(tree, u"*Musik"_s, false);
        tick(tree, u"*notiz.txt"_s, false);
        QCOMPARE(exclusionRows(id), QStringList({u"*Musik"_s, u"*notiz.txt"_s}));
        QCOMPARE(exclusionRows(other), QStringList({u"*Fotos"_s})); // the other item is not touched

        // Loading the tree again shows the stored rows as unticked nodes.
        editor->selectTab(u"dateien"_s);
        // Reloading shows only the top level, with Musik and notiz.txt unticked from their rows,
        // so only Fotos counts as ticked.
        QCOMPARE(tickedKeys(tree), QStringList({u"*Fotos"_s}));
    }

    // A key longer than its field would be stored cut and exclude nothing: the tick is refused and stays.
    void overLongExclusionKeyIsRefused()
    {
        const QString source = folder(u"Daten"_s);
        // The key "*" + 200 + "/" + 100 characters is 302 characters long, more than the 255 bytes
        // allowed.
        const QString outer = QString(200, u'o');
        const QString inner = QString(100, u'i');
        folder(u"Daten/"_s + outer + u'/' + inner);
        folder(u"Daten/"_s + outer + u"/kurz"_s);
        const qint32 id = addItem(source, folder(u"Ziel"_s));
        auto editor = openEditor(id);
        editor->selectTab(u"dateien"_s);
        auto* tree = control<QTreeWidget>(editor.get(), u"tvFiles"_s);
        // Expanding loads the long folder's children so their nodes can be ticked.
        tree->expandItem(node(tree, u'*' + outer));
        const QString longKey = u'*' + outer + u'/' + inner;

        tick(tree, longKey, false);
        QCOMPARE(boxTexts(), QStringList({u"Der Pfad ist zu lang (höchstens 255 Bytes):\r\n"_s + longKey}));
        QCOMPARE(node(tree, longKey)->checkState(0), Qt::Checked);
        QVERIFY(exclusionRows(id).isEmpty());

        // A fitting key beside it is stored whole.
        tick(tree, u'*' + outer + u"/kurz"_s, false);
        QCOMPARE(exclusionRows(id), QStringList({u'*' + outer + u"/kurz"_s}));
    }

    void expandingAFolderThatVanishedKeepsItsPlaceholder()
    {
        const QString source = folder(u"Daten"_s);
        folder(u"Daten/Weg/innen"_s);
        const qint32 id = addItem(source, folder(u"Ziel"_s));
        auto editor = openEditor(id);
        editor->selectTab(u"dateien"_s);
        auto* tree = control<QTreeWidget>(editor.get(), u"tvFiles"_s);
        // Removed after the tree was loaded, so the node still stands for a folder that is gone.
        QVERIFY(QDir(tmp(u"Daten/Weg"_s)).removeRecursively());
        tree->expandItem(node(tree, u"*Weg"_s));
        QCOMPARE(m_env->ui.boxes.size(), 1);
        QVERIFY(m_env->ui.boxes.first().text.startsWith(u"Der Versuch, das Verzeichnis zu laden, schlug fehl: "_s));
        // The empty placeholder child stays, so the node can still be expanded and the load is
        // tried again.
        QCOMPARE(node(tree, u"*Weg"_s)->childCount(), 1); // expanding again tries again
        QVERIFY(node(tree, u"*Weg"_s)->child(0)->text(0).isEmpty());
    }

    void filesTabWithoutAFolder_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("info");
        QTest::addRow("empty") << u""_s << u"Setzen Sie zuerst ein Verzeichnis als Quelle!"_s;
        QTest::addRow("missing") << u"$/Fehlt"_s
                                 << u"Der Versuch, das Verzeichnis zu laden, schlug fehl: Pfad nicht gefunden"_s;
        QTest::addRow("file pattern") << u"$/Daten/*.doc"_s
                                      << u"Der Versuch, das Verzeichnis zu laden, schlug fehl: Pfad nicht gefunden"_s;
    }

    void filesTabWithoutAFolder()
    {
        QFETCH(QString, source);
        QFETCH(QString, info);
        folder(u"Daten"_s);
        // The stored source does not matter here; each data row sets its own before the files tab
        // opens.
        const qint32 id = addItem(u"x"_s, folder(u"Ziel"_s));
        auto editor = openEditor(id);
        editor->setSource(source.replace(u'$', tmp()));
        control<QTabWidget>(editor.get(), u"TabStrip"_s)->setCurrentIndex(1);
        QCOMPARE(control<QLabel>(editor.get(), u"lblInfoIncludeExclude"_s)->text(), info);
        // Without a folder to list, only the info text is shown, the tree stays hidden and the
        // dialog stays open.
        QVERIFY(!control<QTreeWidget>(editor.get(), u"tvFiles"_s)->isVisible());
        QVERIFY(editor->isVisible());
    }

    void newItemOpeningTheFilesTabIsSaved()
    {
        const QString source = folder(u"Daten"_s);
        folder(u"Daten/Fotos"_s);
        // Seeds item 1, so the new item is stored as number 2.
        addItem(source, folder(u"Ziel"_s));
        auto editor = openEditor(0);
        editor->setSource(source);
        editor->setDestination(tmp(u"Ziel"_s));
        // Opening the files tab for a new item ends the dialog as accepted with Again instead of
        // showing a tree.
        control<QTabWidget>(editor.get(), u"TabStrip"_s)->setCurrentIndex(1);
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(editor->m_command, EditorCommand::Again);
        QVERIFY(ctx().job.changed);

        // The caller stores it and opens it again with its number; now the tree is there.
        saveFormToRecord(editor.get(), table());
        // After saving, the record set stands on the new row, so its number can be read from the
        // current field.
        const qint32 id = table().field(JobColumn::IdBackup).toInt();
        QCOMPARE(id, 2);
        QCOMPARE(item(id).backupFrom, source);
        auto again = openEditor(id);
        again->selectTab(u"dateien"_s);
        // The reopened item lists its source, where Fotos is the only entry.
        QCOMPARE(control<QTreeWidget>(again.get(), u"tvFiles"_s)->topLevelItemCount(), 1);
    }

    void recordBindingRoundTrip()
    {
        addItem(u"/a"_s, u"/b/"_s);
        const qint32 id = JobItems::addItem(table(), {.backupFrom = u"/quelle"_s,
                                                      .backupTo = u"/ziel/"_s,
                                                      .includeSubFolders = true,
                                                      .checked = false,
                                                      .keepVersions = true,
                                                      .specialSourceInfo = u"Profil"_s,
                                                      .specialSourceKind = SpecialSource::None,
                                                      .preservePath = false,
                                                      .encrypted = true,
                                                      .zipFormat = ZipFormat::Zipped});
        // With item 1 removed, only the second item remains, and the next new one must get 3, not
        // 2.
        JobItems::removeItem(table(), 1); // numbers with a gap: the next new one is highest + 1

        ItemEditorDialog editor(ctx());
        loadFormFromRecord(ctx(), &editor, table(), id);
        QCOMPARE(table().field(JobColumn::IdBackup).toInt(), id); // the record set stands on the row
        QCOMPARE(editor.source(), u"/quelle"_s);
        QCOMPARE(editor.destination(), u"/ziel/"_s);
        QCOMPARE(control<QLineEdit>(&editor, u"txtAdditionalSourceInformation"_s)->text(), u"Profil"_s);
        // SpecialSource::None appears as "0" in the special source box.
        QCOMPARE(control<QLineEdit>(&editor, u"txtSpecialSource"_s)->text(), u"0"_s);
        QCOMPARE(control<QLabel>(&editor, u"lblId"_s)->text(), QString::number(id));
        // includeSubFolders, keepVersions, encrypted and the zipped format tick these four;
        // checked = false and preservePath = false leave the other two unticked.
        const QStringList ticked = {u"chkFields"_s, u"chkVersioniertSichern"_s, u"chkEncryptFiles"_s, u"chkZipFiles"_s};
        for (const QString& name : {u"chkFields"_s, u"chkVersioniertSichern"_s, u"chkCreateWholePath"_s,
                                    u"chkEncryptFiles"_s, u"chkZipFiles"_s, u"chkAktiv"_s})
            QVERIFY2(control<QCheckBox>(&editor, name)->isChecked() == ticked.contains(name), qPrintable(name));

        editor.setSource(u"/anders"_s);
        control<QCheckBox>(&editor, u"chkZipFiles"_s)->setChecked(false);
        control<QCheckBox>(&editor, u"chkAktiv"_s)->setChecked(true);
        // Moves the record set away from the bound row, and the save still writes the item loaded
        // as id; the count check below shows no row was added.
        table().moveFirst();
        saveFormToRecord(&editor, table());
        JobItem saved = item(id);
        QCOMPARE(saved.backupFrom, u"/anders"_s);
        // Unticking the zip box stores the plain format.
        QCOMPARE(saved.zipFormat, ZipFormat::Plain);
        QVERIFY(saved.checked && saved.encrypted && !saved.preservePath);
        QCOMPARE(JobItems::readItems(table()).size(), 1);

        // A new row: text boxes empty, check boxes the columns' defaults; saved under highest + 1.
        loadFormFromRecord(ctx(), &editor, table(), 0);
        QVERIFY(editor.source().isEmpty());
        QCOMPARE(control<QLabel>(&editor, u"lblId"_s)->text(), u"0"_s);
        QVERIFY(control<QCheckBox>(&editor, u"chkCreateWholePath"_s)->isChecked()); // bPreservePath: true
        QVERIFY(!control<QCheckBox>(&editor, u"chkZipFiles"_s)->isChecked());
        editor.setSource(u"/neu"_s);
        saveFormToRecord(&editor, table());
        // After the gap left by item 1, the new row is saved under id + 1, that is 3.
        QCOMPARE(table().field(JobColumn::IdBackup).toInt(), id + 1);
        QCOMPARE(item(id + 1).backupFrom, u"/neu"_s);
        QVERIFY(item(id + 1).preservePath);
        QVERIFY(m_env->ui.boxes.isEmpty());
    }

    void recordBindingProblems()
    {
        addItem(u"/a"_s, u"/b/"_s);
        ItemEditorDialog editor(ctx());
        editor.setSource(u"unverändert"_s);
        // An unknown number leaves the form as it was and reports a Critical box.
        loadFormFromRecord(ctx(), &editor, table(), 99);
        QCOMPARE(editor.source(), u"unverändert"_s);

        QWidget noId;
        // A plain widget has no lblId label, so the binding reports an Exclamation box; it is the
        // second box recorded.
        loadFormFromRecord(ctx(), &noId, table(), 1);

        QCOMPARE(m_env->ui.boxes.size(), 2);
        QCOMPARE(m_env->ui.boxes[0].text, u"Datensatz konnte nicht gefunden werden: 99"_s);
        QCOMPARE(m_env->ui.boxes[0].buttons, vb::Critical);
        QCOMPARE(m_env->ui.boxes[1].text,
                 u"Das Formular muss ein Label mit Namen lblId und dem entsprechenden Datenfeld enthalten!"_s);
        QCOMPARE(m_env->ui.boxes[1].buttons, vb::Exclamation);
    }

    void arrangeForm_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("specialSource");
        QTest::addColumn<bool>("subfoldersEnabled");
        QTest::addColumn<bool>("versionsEnabled");
        QTest::addColumn<bool>("wholePathEnabled");
        QTest::addColumn<bool>("encryptEnabled");
        QTest::addColumn<QString>("shownSource");

        QTest::addRow("folder") << u"$/Daten"_s << u"$/Ziel"_s << 0 << true << true << true << true << u"$/Daten"_s;
        QTest::addRow("pattern in a folder")
            << u"$/Daten/*.doc"_s << u"$/Ziel"_s << 0 << true << true << true << true << u"$/Daten/*.doc"_s;
        QTest::addRow("single file") << u"$/Daten/brief.txt"_s << u"$/Ziel"_s << 0 << false << true << true << true
                                     << u"$/Daten/brief.txt"_s;
        QTest::addRow("remote destination")
            << u"$/Daten"_s << u"[Remote Backup]"_s << 0 << true << false << true << false << u"$/Daten"_s;
        QTest::addRow("tape") << u"$/Daten"_s << u"\\\\.\\tape0"_s << 0 << true << false << false << true
                              << u"$/Daten"_s;
        QTest::addRow("browser favourites") << u"Internet Explorer Favoriten"_s << u"$/Ziel"_s << 3 << false << false
                                            << true << true << u"Internet Explorer Favoriten"_s;
    }

    void arrangeForm()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(int, specialSource);
        QFETCH(bool, subfoldersEnabled);
        QFETCH(bool, versionsEnabled);
        QFETCH(bool, wholePathEnabled);
        QFETCH(bool, encryptEnabled);
        QFETCH(QString, shownSource);
        folder(u"Daten"_s);
        m_env->writeFile(u"Daten/brief.txt"_s, "x");
        // Switched off, so a remote destination must leave the encryption box unticked and
        // disabled.
        ctx().registry.setDwordValue(RegRoot::CurrentUser, RegKeys::Settings, u"EncryptFilesToFTP"_s, 0);
        const auto expand = [this](QString text) { return text.replace(u'$', tmp()); };

        auto editor = openEditor(0);
        // All three start ticked, so each row shows which of them arrangeWindow turns off; a
        // disabled box is also unticked.
        for (const QString& name : {u"chkVersioniertSichern"_s, u"chkCreateWholePath"_s, u"chkEncryptFiles"_s})
            control<QCheckBox>(editor.get(), name)->setChecked(true);
        editor->setSource(expand(source));
        editor->setDestination(expand(destination));
        // The number entered here decides how the source is treated; any value other than 0 makes
        // the source box read-only.
        control<QLineEdit>(editor.get(), u"txtSpecialSource"_s)->setText(QString::number(specialSource));
        editor->arrangeWindow();

        auto* versions = control<QCheckBox>(editor.get(), u"chkVersioniertSichern"_s);
        auto* wholePath = control<QCheckBox>(editor.get(), u"chkCreateWholePath"_s);
        auto* encrypt = control<QCheckBox>(editor.get(), u"chkEncryptFiles"_s);
        QCOMPARE(control<QCheckBox>(editor.get(), u"chkFields"_s)->isEnabled(), subfoldersEnabled);
        // A single file source switches the caption to the singular and disables the subfolder
        // box.
        QCOMPARE(versions->text(),
                 subfoldersEnabled ? u"&Dateien historisiert sichern"_s : u"&Datei historisiert sichern"_s);
        QCOMPARE(versions->isEnabled(), versionsEnabled);
        QCOMPARE(versions->isChecked(), versionsEnabled);
        QCOMPARE(wholePath->isEnabled(), wholePathEnabled);
        QCOMPARE(wholePath->isChecked(), wholePathEnabled);
        // On the remote area the FTP setting (here: off) decides about encryption.
        QCOMPARE(encrypt->isEnabled(), encryptEnabled);
        QCOMPARE(encrypt->isChecked(), encryptEnabled);
        QCOMPARE(editor->source(), expand(shownSource));
        QCOMPARE(control<QLineEdit>(editor.get(), u"txtFields0"_s)->isReadOnly(), specialSource != 0);
    }

    void toolbarNavigation()
    {
        const QString source = folder(u"Daten"_s);
        const QString to = folder(u"Ziel"_s) + u'/';
        QTreeWidget list;
        QList<qint32> ids;
        for (int i = 0; i < 3; ++i) {
            ids << addItem(source, to);
            // Each list row carries its item number as UserRole data, which the editor uses to
            // find its neighbours.
            auto* row = new QTreeWidgetItem(&list, {source});
            row->setData(0, Qt::UserRole, ids.last());
        }
        const auto states = [&](qint32 id) {
            // A fresh editor for each item; only the enabled state of the two actions is returned.
            auto editor = openEditor(id, &list);
            return std::pair(control<QAction>(editor.get(), u"up"_s)->isEnabled(),
                             control<QAction>(editor.get(), u"down"_s)->isEnabled());
        };
        // A new item is not in the list, so neither neighbour can be reached.
        QCOMPARE(states(0), std::pair(false, false));
        QCOMPARE(states(ids[0]), std::pair(false, true));
        QCOMPARE(states(ids[1]), std::pair(true, true));
        QCOMPARE(states(ids[2]), std::pair(true, false));

        // "down" saves and asks the caller for the next item; unchanged, it still moves on.
        auto editor = openEditor(ids[1], &list);
        // The trailing slash makes a change, so "down" saves before moving on.
        typeInto(editor.get(), u"txtFields0"_s, source + u"/"_s);
        control<QAction>(editor.get(), u"down"_s)->trigger();
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(editor->m_command, EditorCommand::Next);
        editor = openEditor(ids[1], &list);
        control<QAction>(editor.get(), u"up"_s)->trigger();
        QCOMPARE(editor->m_command, EditorCommand::Previous);
        // Moving on unchanged leaves the source empty, as a cancel does, yet the command is still
        // Previous.
        QVERIFY(editor->source().isEmpty());

        // A save that is refused keeps the dialog open and asks for nothing.
        editor = openEditor(ids[1], &list);
        typeInto(editor.get(), u"txtFields0"_s, source);
        // An empty destination makes the save refuse, so "up" keeps the dialog open and the
        // command stays Nothing.
        control<QLineEdit>(editor.get(), u"txtFields1"_s)->clear();
        control<QAction>(editor.get(), u"up"_s)->trigger();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->m_command, EditorCommand::Nothing);
    }

    void pathButtonsAndMenus()
    {
        const QString chosen = folder(u"Gewählt"_s);
        auto editor = openEditor(0);
        // A non-zero special source, so choosing a folder has to set it back to 0 and make the box
        // writable again.
        control<QLineEdit>(editor.get(), u"txtSpecialSource"_s)->setText(u"4"_s);

        // The folder dialog, answered like a user would.
        onNextModal({}, [&](QDialog* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), u"Wählen Sie den Ordner aus, den Sie der Sicherung hinzufügen möchten:"_s);
            dialog->setDirectory(tmp());
            // Typed: the folder list may still be loading, so a selection in it may not hold yet.
            dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(chosen);
            static_cast<QDialog*>(dialog)->accept(); // the file dialog checks the choice
        });
        QTest::mouseClick(control<QToolButton>(editor.get(), u"cmdAddPath2"_s), Qt::LeftButton);
        QCOMPARE(editor->source(), chosen);
        QCOMPARE(control<QLineEdit>(editor.get(), u"txtSpecialSource"_s)->text(), u"0"_s);
        QVERIFY(!control<QLineEdit>(editor.get(), u"txtFields0"_s)->isReadOnly());
        QVERIFY(editor->m_dataChanged);

        // A single file through the file dialog of the UI port.
        m_env->ui.queueFile(tmp(u"Gewählt/x.txt"_s));
        auto* sourceButton = control<QToolButton>(editor.get(), u"cmdAddPath2"_s);
        sourceButton->menu()->findChild<QAction*>(u"single file"_s)->trigger();
        QCOMPARE(editor->source(), tmp(u"Gewählt/x.txt"_s));
        QCOMPARE(m_env->ui.fileDialogs.size(), 1);
        // The flags the editor passes to the file dialog are recorded as a plain number and
        // checked as such.
        QCOMPARE(m_env->ui.fileDialogs.first().flags, 4100);
        // The dialog opens in the folder chosen before, which is the current source.
        QCOMPARE(m_env->ui.fileDialogs.first().initialFolder, chosen);

        auto* destinationButton = control<QToolButton>(editor.get(), u"cmdAddPath3"_s);
        // A tape destination disables the whole-path box.
        destinationButton->menu()->findChild<QAction*>(u"tape"_s)->trigger();
        QCOMPARE(editor->destination(), u"\\\\.\\tape0"_s);
        QVERIFY(!control<QCheckBox>(editor.get(), u"chkCreateWholePath"_s)->isEnabled());

        destinationButton->menu()->findChild<QAction*>(u"ftp"_s)->trigger();
        sourceButton->menu()->findChild<QAction*>(u"email"_s)->trigger();
        // One box each for the two functions not yet available; the destination from before stays.
        QCOMPARE(boxTexts(), QStringList(2, u"Diese Funktion ist in dieser Version von Quarvel Backup noch nicht "
                                            u"verfügbar."_s));
        QCOMPARE(editor->destination(), u"\\\\.\\tape0"_s);
    }

    void sizeAndPlaceAreKept()
    {
        auto editor = openEditor(0);
        editor->setGeometry(120, 80, 640, 500);
        // Closing stores the size and place in the Forms key of the registry.
        QTest::mouseClick(control<QPushButton>(editor.get(), u"cmdClose"_s), Qt::LeftButton);
        QVERIFY(ctx().registry.dwordValue(RegRoot::CurrentUser, RegKeys::Forms, u"frmBackupHinzufuegen.w"_s) > 0);
        auto again = openEditor(0);
        // The next editor opened the same way comes back at exactly the stored geometry.
        QCOMPARE(again->geometry(), QRect(120, 80, 640, 500));
    }

    void droppedFileFillsThePathBox()
    {
        auto editor = openEditor(0);
        auto* box = control<QLineEdit>(editor.get(), u"txtFields1"_s);
        QMimeData data;
        // Two URLs are dropped; only the first one fills the box.
        data.setUrls({QUrl::fromLocalFile(u"/media/stick/Backup"_s), QUrl::fromLocalFile(u"/tmp"_s)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        // The enter event must be accepted, or a real drag would never deliver the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        QCOMPARE(box->text(), u"/media/stick/Backup"_s);
        QVERIFY(editor->m_dataChanged);
    }

private:
    // The other item of the tree test has a row of its own that ticking must not touch.
    void seedOtherItemRow(qint32 item)
    {
        // Seeds the item's own exclusion rows directly in the table, bypassing the dialog.
        JobItems::setExclusionRows(table(), JobItems::itemExclusionRowId(item), {u"*Fotos"_s});
    }
};

// A full QApplication, since the tests show and drive real widgets.
QTEST_MAIN(tst_itemeditor)
#include "tst_itemeditor.moc"
