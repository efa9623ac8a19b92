/*
 * Drives the schedule list, editor and drive name dialogs through their named child widgets. It
 * checks what they save by reading the definitions file through a second AppContext. Fixture
 * writes a job whose item goes to the medium BACKUP and makes it the current job. It also writes a
 * shell script as the program file that appends its arguments to started.txt, so starts() shows
 * how the dialogs launched the program. Modal dialogs are driven by onNextModal handlers set
 * before the click that opens them. Message boxes, queued answers and file choices go through
 * env.ui.
 */
#include "ModalDriver.h"
#include "TestEnv.h"
#include "engine/BackupSet.h"
#include "platform/AppFolders.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ui/AutoBackupListDialog.h"
#include "scheduler/ui/DriveNameDialog.h"
#include "scheduler/ui/ScheduleEditorDialog.h"
#include "store/JobItems.h"
#include "store/Recordset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// Fixture sets the clock to this moment; 14:00 lies after the 7:30 daily time, which decides the
// stored execution day.
const QDateTime WednesdayAfternoon(QDate(2024, 3, 13), QTime(14, 0));

// Aborts the whole run with qFatal when no child has that object name, so a renamed widget fails
// loudly instead of giving a null pointer.
template <typename Widget> Widget* child(QWidget* parent, const QString& name)
{
    auto* found = parent->findChild<Widget*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// The dialogs mark a wrong or empty field through its Base palette colour, so the tests read that
// colour.
QColor background(QWidget* field)
{
    return field->palette().color(QPalette::Base);
}

// The definitions file as another instance reads it: Id -> column -> value.
QMap<qint64, QVariantHash> storedDefinitions(TestEnv& env)
{
    // A separate context over the same ui, clock and registry files, so the rows come from the
    // saved file and not from the dialog's recordset in memory.
    AppContext reader(env.ui, env.clock, RegistryFiles::standard(), AppFolders::programFolder());
    locateAutoBackupFile(reader);
    QMap<qint64, QVariantHash> rows;
    // A file that cannot be loaded gives an empty map, which the tests see as no stored
    // definitions.
    if (!loadRecordset(reader))
        return rows;
    for (auto row = reader.autoBackups->clone(); !row->eof(); row->moveNext()) {
        // Rows are keyed by Id; two rows with the same Id would be merged into one hash.
        QVariantHash& fields = rows[row->field(col::Id).toLongLong()];
        for (const QString& column : row->columnNames())
            fields.insert(column, row->field(column));
    }
    return rows;
}

// A throwaway world with a job whose destination follows the medium BACKUP, the current job of the program,
// and a program file that only notes how it was started.
struct Fixture {
    TestEnv env;
    AppContext& ctx = *env.ctx;
    QString job = env.path(u"jobs/Daten.qvb"_s);
    QString program = env.path(u"bin/qvsafe"_s);
    QString startLog = env.path(u"started.txt"_s);

    Fixture()
    {
        env.clock.set(WednesdayAfternoon);
        locateAutoBackupFile(ctx);
        loadRecordset(ctx);
        Recordset items;
        JobItems::appendJobColumns(items);
        JobItems::addItem(items, {.backupFrom = env.path(u"src/"_s), .backupTo = u"[BACKUP]/Daten"_s});
        QDir().mkpath(env.path(u"jobs"_s));
        // The job is written straight from an item recordset in the BackupSet file format, so the
        // dialogs can read its title and its BACKUP destination.
        items.saveFile(job, "qvb"_ba, BackupSet::FileVersion, ctx.translator);
        ctx.job.fileName = job;
        // Each start of the program appends its arguments as one line to startLog.
        env.writeFile(u"bin/qvsafe"_s, "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(startLog) + "'\n");
        // The owner execute bit lets the dialogs start the script as the program.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList starts() const
    {
        // Splits the log into one entry per start, dropping empty lines.
        return QString::fromUtf8(TestEnv::readFile(startLog)).split(u'\n', Qt::SkipEmptyParts);
    }
};

// Adds a definition in the list's editor: chooses the option and fills its fields, checks the description, saves.
void addInEditor(AutoBackupListDialog& list, const QString& option, const std::function<void(QDialog*)>& fill,
                 const QString& description)
{
    // The handler is set before the Add click because the editor opens as a modal dialog from that
    // click.
    onNextModal(u"scheduleEditorDialog"_s, [&](QDialog* editor) {
        child<QRadioButton>(editor, option)->setChecked(true);
        fill(editor);
        QCOMPARE(child<QLineEdit>(editor, u"txtDescription"_s)->text(), description);
        child<QPushButton>(editor, u"cmdOK"_s)->click();
        // A saved editor hides; a failed check would keep it visible and fail here.
        QVERIFY(!editor->isVisible());
    });
    child<QPushButton>(&list, u"cmdAdd"_s)->click();
}
} // namespace

class TestScheduleList : public QObject {
    Q_OBJECT

private slots:
    void dailyAndIntervalAreSavedAsEntered();
    void badEntriesKeepTheEditorOpen();
    void deletingAndSwitchingOffAreSavedAtOnce();
    void driveNameDialogTicksWithTheName();
    void mediumDefinitionTakesTheLabelOnlyWhenTicked();
};

void TestScheduleList::dailyAndIntervalAreSavedAsEntered()
{
    Fixture f;
    AutoBackupListDialog list(f.ctx);
    list.setProgramFile(f.program);
    list.show();
    addInEditor(
        list, u"optTaeglichJeweilsUm"_s,
        [](QDialog* editor) { child<QComboBox>(editor, u"cmbUhrzeit0"_s)->setEditText(u"7:30"_s); },
        u"Täglich, jeweils um 7:30 Uhr"_s);
    addInEditor(
        list, u"optAlleXStunden"_s,
        [](QDialog* editor) {
            auto* minutes = child<QComboBox>(editor, u"cmbAlleXXMinuten"_s);
            minutes->setCurrentIndex(minutes->findText(u"3 Stunden"_s));
        },
        u"Alle 3 Stunden"_s);

    auto* rows = child<QTreeWidget>(&list, u"lstAutoBackups"_s);
    QCOMPARE(rows->topLevelItemCount(), 2);
    // The job is shown by its file name without the extension.
    QCOMPARE(rows->topLevelItem(0)->text(0), u"Daten"_s);
    QCOMPARE(rows->topLevelItem(1)->text(1), u"Alle 3 Stunden"_s);
    QCOMPARE(rows->topLevelItem(1)->checkState(0), Qt::Checked);

    const QMap<qint64, QVariantHash> stored = storedDefinitions(f.env);
    // New definitions get Ids counted from 1 in the order they were added.
    QCOMPARE(stored.keys(), (QList<qint64>{1, 2}));
    const QVariantHash daily = stored[1];
    QCOMPARE(daily[col::Modus].toInt(), 3);
    QCOMPARE(daily[col::Uhrzeit].toString(), u"7:30"_s); // as typed
    QCOMPARE(daily[col::File].toString(), f.job);
    QCOMPARE(daily[col::Description].toString(), u"Täglich, jeweils um 7:30 Uhr"_s);
    QCOMPARE(daily[col::dExecutionDay].toDateTime(), WednesdayAfternoon); // 7:30 has passed: not today
    QVERIFY(daily[col::bChanged].toBool());
    QVERIFY(daily[col::Nachholen].toBool());
    QVERIFY(daily[col::bActive].toBool());
    QCOMPARE(stored[2][col::Modus].toInt(), 5);
    // The interval option is stored as mode 5 with three hours as 180 minutes.
    QCOMPARE(stored[2][col::Minuten].toInt(), 180);

    // Opened again, the interval shows its entry; no background instance answered, so one was started.
    rows->setCurrentItem(rows->topLevelItem(1));
    onNextModal(u"scheduleEditorDialog"_s, [](QDialog* editor) {
        QVERIFY(child<QRadioButton>(editor, u"optAlleXStunden"_s)->isChecked());
        QCOMPARE(child<QComboBox>(editor, u"cmbAlleXXMinuten"_s)->currentText(), u"3 Stunden"_s);
        // The catch-up box is disabled for the interval option.
        QVERIFY(!child<QCheckBox>(editor, u"chkNachholen"_s)->isEnabled());
        editor->reject();
    });
    child<QPushButton>(&list, u"cmdEdit"_s)->click();
    // QTRY polls because the program runs as a separate process that writes the log in its own
    // time.
    QTRY_VERIFY(f.starts().contains(u"/silent"_s));
    QVERIFY(f.env.ui.boxes.isEmpty());
}

void TestScheduleList::badEntriesKeepTheEditorOpen()
{
    Fixture f;
    ScheduleEditorDialog editor(f.ctx, 0);
    editor.setProgramFile(f.program);
    editor.show();
    auto* time = child<QComboBox>(&editor, u"cmbUhrzeit0"_s);
    auto* save = child<QPushButton>(&editor, u"cmdOK"_s);
    child<QRadioButton>(&editor, u"optTaeglichJeweilsUm"_s)->setChecked(true);

    save->click(); // no time: marked, no message
    QVERIFY(editor.isVisible());
    // An empty time only turns the field red; the message box list stays empty.
    QCOMPARE(background(time), QColor(Qt::red));
    QVERIFY(f.env.ui.boxes.isEmpty());

    time->setEditText(u"25:00"_s);
    save->click();
    QVERIFY(editor.isVisible());
    // A filled but invalid time gives one critical box naming the text.
    QCOMPARE(f.env.ui.boxes.size(), 1);
    QCOMPARE(f.env.ui.boxes[0].text, u"Falsches Format: 25:00"_s);
    QCOMPARE(f.env.ui.boxes[0].buttons, vb::Critical);

    // Without a job: the job field is marked and the user is asked to choose one.
    f.ctx.job.fileName.clear();
    ScheduleEditorDialog withoutJob(f.ctx, 0);
    withoutJob.show();
    child<QPushButton>(&withoutJob, u"cmdOK"_s)->click();
    QVERIFY(withoutJob.isVisible());
    QCOMPARE(background(child<QLineEdit>(&withoutJob, u"txtNewBackupPath"_s)), QColor(Qt::red));
    QCOMPARE(f.env.ui.boxes.size(), 2);
    QCOMPARE(f.env.ui.boxes[1].text, u"Bitte wählen Sie erst einen Auftrag aus!"_s);
    QCOMPARE(f.env.ui.boxes[1].title, u"Automatische Datensicherung"_s);
    // Nothing is saved while the checks fail, so the definitions file is not even created.
    QVERIFY(!QFile::exists(f.ctx.autoBackupFile));

    // Chosen through the file dialog (no job yet, so not the job chooser), the job is shown by its title.
    f.env.ui.queueFile(f.job);
    child<QPushButton>(&withoutJob, u"cmdBackupSet"_s)->click();
    QCOMPARE(f.env.ui.fileDialogs.size(), 1);
    QCOMPARE(f.env.ui.fileDialogs[0].initialFolder, defaultJobFolder(f.ctx));
    QCOMPARE(child<QLineEdit>(&withoutJob, u"txtNewBackupPath"_s)->text(), u"Daten"_s);
    child<QPushButton>(&withoutJob, u"cmdOK"_s)->click();
    QVERIFY(withoutJob.saved());
    QCOMPARE(storedDefinitions(f.env).value(1).value(col::File).toString(), f.job);
    // Saved with only a job chosen, the definition gets mode 2.
    QCOMPARE(storedDefinitions(f.env).value(1).value(col::Modus).toInt(), 2);
}

void TestScheduleList::deletingAndSwitchingOffAreSavedAtOnce()
{
    Fixture f;
    for (const qint64 id : {1, 2}) {
        f.ctx.autoBackups->addNew();
        f.ctx.autoBackups->setField(col::Id, id);
        f.ctx.autoBackups->setField(col::File, f.job);
        f.ctx.autoBackups->setField(col::Modus, 2);
        f.ctx.autoBackups->setField(col::bActive, true);
    }
    // Both rows are saved first, so the file's bytes can be compared after a declined delete.
    QVERIFY(saveAutoBackups(f.ctx, SaveBy::User));
    const QByteArray before = TestEnv::readFile(f.ctx.autoBackupFile);

    AutoBackupListDialog list(f.ctx);
    list.setProgramFile(f.program);
    list.show();
    auto* rows = child<QTreeWidget>(&list, u"lstAutoBackups"_s);
    QCOMPARE(rows->currentItem(), rows->topLevelItem(0)); // the first row is selected

    f.env.ui.queueAnswer(vb::No);
    child<QPushButton>(&list, u"cmdDelete"_s)->click();
    // Declining the confirmation leaves the file byte for byte as it was.
    QCOMPARE(TestEnv::readFile(f.ctx.autoBackupFile), before);
    QCOMPARE(f.env.ui.boxes.last().text, u"Sind Sie sicher, dass Sie dieses Automatische Backup löschen möchten?"_s);

    f.env.ui.queueAnswer(vb::Yes);
    child<QPushButton>(&list, u"cmdDelete"_s)->click();
    // Confirming removes the selected first row and saves the file at once.
    QCOMPARE(storedDefinitions(f.env).keys(), QList<qint64>{2});
    QCOMPARE(rows->topLevelItemCount(), 1);

    // Unticking a row saves bActive as false without any other button.
    rows->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!storedDefinitions(f.env)[2][col::bActive].toBool());
    // Two /silent starts are expected by now; QTRY waits because they come from separate
    // processes.
    QTRY_COMPARE(f.starts().count(u"/silent"_s), 2);

    // "Start now" runs the job in an instance of its own.
    child<QPushButton>(&list, u"cmdStartNow"_s)->click();
    // The job path follows /start on the same line.
    QTRY_VERIFY(f.starts().contains(u"/start "_s + f.job));
}

void TestScheduleList::driveNameDialogTicksWithTheName()
{
    Fixture f;
    DriveNameDialog dialog(f.ctx);
    dialog.prepare(u"BACKUP"_s, false, false); // offered, not ticked
    dialog.show();
    auto* name = child<QLineEdit>(&dialog, u"txtDriveName"_s);
    auto* useName = child<QCheckBox>(&dialog, u"chkUseDriveName"_s);
    auto* adjust = child<QCheckBox>(&dialog, u"chkAdjustDestPath"_s);
    // The name field shows the window colour while a name is in use, and the button colour when it
    // is empty or unticked.
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QCOMPARE(name->text(), u"BACKUP"_s);
    QVERIFY(!useName->isChecked());
    QVERIFY(!adjust->isEnabled());
    QCOMPARE(dialog.choice().driveName, QString());

    name->clear(); // typing: an empty name unticks, a name ticks
    QCOMPARE(background(name), buttonFace);
    QTest::keyClicks(name, u"Sicherung"_s);
    QVERIFY(useName->isChecked());
    QVERIFY(adjust->isEnabled());
    QCOMPARE(background(name), window);
    adjust->setChecked(true);
    QCOMPARE(dialog.choice().driveName, u"Sicherung"_s);
    QVERIFY(dialog.choice().adjustPath);

    useName->setChecked(false); // unticked: the name goes
    QCOMPARE(name->text(), QString());
    QVERIFY(!adjust->isEnabled());
    QCOMPARE(background(name), buttonFace);

    // Forty typed characters leave a name of MaxNameLength, so the field caps the length.
    QTest::keyClicks(name, QString(40, u'x'));
    QCOMPARE(dialog.choice().driveName.size(), DriveNameDialog::MaxNameLength);
}

void TestScheduleList::mediumDefinitionTakesTheLabelOnlyWhenTicked()
{
    Fixture f;
    ScheduleEditorDialog editor(f.ctx, 0);
    editor.setProgramFile(f.program);
    editor.show();
    child<QRadioButton>(&editor, u"optBeiAnschlussVonLaufwerk"_s)->setChecked(true);
    auto* drive = child<QComboBox>(&editor, u"cmbLaufwerk"_s);
    // The drive entry is found by its data key l=all, stored as all in sOption1.
    drive->setCurrentIndex(drive->findData(u"l=all"_s));
    auto* driveName = child<QPushButton>(&editor, u"cmdNameOfTheBackupDrive"_s);
    auto* description = child<QLineEdit>(&editor, u"txtDescription"_s);

    // The job's medium is offered; OK without ticking keeps no name.
    onNextModal(u"driveNameDialog"_s, [](QDialog* dialog) {
        QCOMPARE(child<QLineEdit>(dialog, u"txtDriveName"_s)->text(), u"BACKUP"_s);
        QVERIFY(!child<QCheckBox>(dialog, u"chkUseDriveName"_s)->isChecked());
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
    });
    driveName->click();
    // Without the tick the description names only the place.
    QCOMPARE(description->text(), u"Bei Einlegen eines Datenträgers in Alle Laufwerke"_s);

    onNextModal(u"driveNameDialog"_s, [](QDialog* dialog) {
        child<QCheckBox>(dialog, u"chkUseDriveName"_s)->setChecked(true);
        child<QLineEdit>(dialog, u"txtDriveName"_s)->setText(u"BACKUP"_s);
        child<QCheckBox>(dialog, u"chkAdjustDestPath"_s)->setChecked(true);
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
    });
    driveName->click();
    // A ticked label is appended to the description in parentheses.
    QCOMPARE(description->text(), u"Bei Einlegen eines Datenträgers in Alle Laufwerke (Datenträgername BACKUP)"_s);

    child<QPushButton>(&editor, u"cmdOK"_s)->click();
    QVERIFY(editor.saved());
    const QVariantHash medium = storedDefinitions(f.env).value(1);
    // A definition for an inserted medium is stored as mode 8.
    QCOMPARE(medium[col::Modus].toInt(), 8);
    QCOMPARE(medium[col::sOption1].toString(), u"all"_s);
    QCOMPARE(medium[col::DriveName].toString(), u"BACKUP"_s);
    QVERIFY(medium[col::AdjustPath].toBool());
}

QTEST_MAIN(TestScheduleList)
#include "tst_schedulelist.moc"
