/*
 * Edits one automatic-backup definition of ctx.autoBackups, chosen by Id (0 for a new one),
 * through radio options that each own some combo boxes. Choosing an option greys and empties the
 * combos of the other options. Every change rebuilds the read-only description from the chosen
 * option's texts. save checks the times and required fields, reads the definitions file again,
 * finds or appends the row, writes it with writeDefinition and saves it. done then registers
 * auto-start, stores the notify setting and, after a save, announces the change through m_program.
 */
#include "scheduler/ui/ScheduleEditorDialog.h"

#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "engine/ShowMessage.h"
#include "engine/VolumeLabel.h"
#include "platform/ProcessControl.h"
#include "scheduler/AutoBackupChange.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoStartRegistration.h"
#include "scheduler/ScheduleEditing.h"
#include "scheduler/ui/DriveNameDialog.h"
#include "scheduler/ui/FieldColour.h"
#include "store/JobItems.h"
#include "store/Recordset.h"
#include "util/QvError.h"
#include "store/ui/HelpPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// Matches the maxLength of the description field.
constexpr int DescriptionLength = 255;
constexpr int FirstDayOfMonth = 1;
constexpr int LastDayOfMonth = 28; // every month has it
// Written to the execution-day and catch-up-day columns when the stored time is still ahead today.
const QDateTime ZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// With NoInsert, text typed into an editable combo is never added as a new entry.
QComboBox* newCombo(QWidget* parent, const QString& name, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// Each entry's data is a key: "n=" plus minutes for 5 to 60 minutes, or "h=" plus hours for 2 to
// 12 hours. For example, 45 minutes has "n=45" and 3 hours has "h=3". loadDefinition and
// writeDefinition pass these keys through ScheduleEditing.
void fillMinutes(AppContext& ctx, QComboBox* combo)
{
    for (const int minutes : {5, 10, 15, 20, 25, 30, 45, 60})
        combo->addItem(ctx.tr(u"%1 Minuten"_s, {QString::number(minutes)}),
                       QString(u"n="_s + QString::number(minutes)));
    for (int hours = 2; hours <= 12; ++hours)
        combo->addItem(ctx.tr(u"%1 Stunden"_s, {QString::number(hours)}), QString(u"h="_s + QString::number(hours)));
}

// The key of a drive entry: "l=" and the medium's mount point, or "all".
QString driveKey(const QString& drive)
{
    return u"l="_s + drive;
}

// Selects the entry of this key; none (an empty combo) when there is none.
void selectKey(QComboBox* combo, const QString& key)
{
    combo->setCurrentIndex(combo->findData(key));
}

QString keyOf(const QComboBox* combo)
{
    // Empty when no entry is selected; in an editable combo, typed text is never taken as the key.
    return combo->currentIndex() >= 0 ? combo->currentData().toString() : QString();
}

void clearCombo(QComboBox* combo)
{
    // Index -1 leaves no entry selected; the typed text of an editable combo must be cleared
    // separately.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->clearEditText();
}

// The label of the first destination of the job that follows a medium by its label; empty when none.
QString firstDestinationLabel(AppContext& ctx, const QString& jobFile)
{
    Recordset job;
    try {
        // If the job cannot be opened, the label is empty, and the drive-name dialog then starts
        // with an empty name.
        job.openFile(jobFile, "qvb"_ba, BackupSet::FileVersion, ctx);
    } catch (const QvError&) {
        return {};
    }
    // Destinations are checked in the job's order, and the first one with a non-empty volume label
    // is used.
    for (const JobItem& item : JobItems::readItems(job)) {
        const QString label = volumeLabelOf(item.backupTo);
        if (!label.isEmpty())
            return label;
    }
    return {};
}
} // namespace

ScheduleEditorDialog::ScheduleEditorDialog(AppContext& ctx, qint64 id, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx), m_id(id),
      m_program(QCoreApplication::applicationFilePath())
{
    setObjectName(u"scheduleEditorDialog"_s);
    setWindowTitle(ctx.tr(u"Automatisches Backup"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_description = new QLineEdit(this);
    m_description->setObjectName(u"txtDescription"_s);
    // The description is never typed; updateDescription writes it whenever the trigger changes.
    m_description->setReadOnly(true);
    m_description->setMaxLength(DescriptionLength);
    setFieldColour(m_description, FieldColour::ButtonFace);

    m_job = new QLineEdit(this);
    m_job->setObjectName(u"txtNewBackupPath"_s);
    m_job->setReadOnly(true);
    // The job field shows the job's title and switches to the full path while it has focus;
    // eventFilter handles the switch.
    m_job->installEventFilter(this);
    setFieldColour(m_job, FieldColour::ButtonFace);
    auto* editJobButton = new QPushButton(ctx.tr(u"&Bearbeiten..."_s), this);
    editJobButton->setObjectName(u"cmdEditTask"_s);
    m_chooseJob = new QPushButton(ctx.tr(u"Wählen..."_s), this);
    m_chooseJob->setObjectName(u"cmdBackupSet"_s);
    connect(editJobButton, &QPushButton::clicked, this, &ScheduleEditorDialog::editJob);
    connect(m_chooseJob, &QPushButton::clicked, this, &ScheduleEditorDialog::chooseJob);
    auto* jobRow = new QHBoxLayout;
    jobRow->addWidget(m_job, 1);
    jobRow->addWidget(editJobButton);
    jobRow->addWidget(m_chooseJob);

    auto* triggers = new QGroupBox(this);
    buildOptions(triggers);

    m_catchUp = new QCheckBox(ctx.tr(u"&Backup nachholen, falls Computer zum Zeitpunkt ausgeschaltet war."_s), this);
    m_catchUp->setObjectName(u"chkNachholen"_s);
    m_notify = new QCheckBox(ctx.tr(u"&Nach Sicherung eine Meldung auf dem Bildschirm anzeigen"_s), this);
    m_notify->setObjectName(u"chkImmerBenachrichtigen"_s);
    // The tick is the inverse of the MessageWindowOnlyAtWarnings setting, which done writes back
    // the same way.
    m_notify->setChecked(!ctx.settings.isOn(Setting::MessageWindowOnlyAtWarnings));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ctx.tr(u"&Speichern"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cmdClose"_s);
    // "Speichern" runs save, which calls accept only after the definitions have been written
    // successfully.
    connect(ok, &QPushButton::clicked, this, &ScheduleEditorDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addLayout(jobRow);
    layout->addWidget(triggers);
    layout->addWidget(m_catchUp);
    layout->addWidget(m_notify);
    layout->addWidget(buttons);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // The platform's help key opens the help page on automatic backups.
    connect(help, &QShortcut::activated, this,
            [this] { openHelpPage(m_ctx, u"qshelp_autobackups.htm"_s); });

    // An option is chosen before loading so the combos start greyed and emptied; loadDefinition
    // then chooses the stored option.
    chooseOption(TriggerKind::AfterLogOn);
    loadDefinition(id);
}

void ScheduleEditorDialog::buildOptions(QWidget* box)
{
    auto* grid = new QGridLayout(box);
    // The button group keeps the radio buttons exclusive.
    auto* group = new QButtonGroup(box);
    const auto addOption = [&](TriggerKind kind, const QString& name, const QString& caption,
                               const QList<QComboBox*>& combos) {
        auto* button = new QRadioButton(caption, box);
        button->setObjectName(name);
        group->addButton(button);
        // Each option's grid row equals its index in m_options; the row is returned so its combos
        // can be placed in the same row.
        const int row = static_cast<int>(m_options.size());
        grid->addWidget(button, row, 0);
        m_options.append({kind, button, combos});
        // toggled also fires on the button being switched off, so only the button switched on
        // reacts.
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                optionChosen();
        });
        return row;
    };
    const auto textLabel = [&](const QString& text) { return new QLabel(m_ctx.tr(text), box); };

    addOption(TriggerKind::AfterLogOn, u"optGleichNachDerAnmeldung"_s,
              m_ctx.tr(u"Jeweils &gleich nach der Anmeldung"_s), {});
    addOption(TriggerKind::BeforeLogOff, u"optVorHerunterfahren"_s, m_ctx.tr(u"Vor dem Abmel&den"_s), {});

    m_idleMinutes = newCombo(box, u"cmbLeerlaufVonMinuten"_s, false);
    fillMinutes(m_ctx, m_idleMinutes);
    int row =
        addOption(TriggerKind::Idle, u"optWaehrendLeerlauf"_s, m_ctx.tr(u"Während &Leerlauf von"_s), {m_idleMinutes});
    grid->addWidget(m_idleMinutes, row, 1);

    m_intervalMinutes = newCombo(box, u"cmbAlleXXMinuten"_s, false);
    fillMinutes(m_ctx, m_intervalMinutes);
    row = addOption(TriggerKind::Interval, u"optAlleXStunden"_s, m_ctx.tr(u"&Alle"_s), {m_intervalMinutes});
    grid->addWidget(m_intervalMinutes, row, 1);

    // Three separate editable time combos serve the daily, weekly and monthly options. Each lists
    // the full hours 00:00 to 23:00, and other times can be typed.
    for (int i = 0; i < 3; ++i) {
        m_times[i] = newCombo(box, u"cmbUhrzeit"_s + QString::number(i), true);
        for (int hour = 0; hour < 24; ++hour)
            m_times[i]->addItem(QTime(hour, 0).toString(u"hh:mm"_s));
    }
    row = addOption(TriggerKind::Daily, u"optTaeglichJeweilsUm"_s, m_ctx.tr(u"&Täglich, jeweils um "_s), {m_times[0]});
    grid->addWidget(m_times[0], row, 1);
    grid->addWidget(textLabel(u"Uhr"_s), row, 2);

    m_weekday = newCombo(box, u"cmbTage"_s, false);
    for (const QString& day :
         {u"Montag"_s, u"Dienstag"_s, u"Mittwoch"_s, u"Donnerstag"_s, u"Freitag"_s, u"Samstag"_s, u"Sonntag"_s})
        m_weekday->addItem(m_ctx.tr(day));
    // The weekday combo's index 0 is Montag; writeDefinition stores index + 1, so Montag is stored
    // as 1.
    row = addOption(TriggerKind::Weekly, u"optJedenXumYUhr"_s, m_ctx.tr(u"&Jeden"_s), {m_weekday, m_times[1]});
    grid->addWidget(m_weekday, row, 1);
    grid->addWidget(textLabel(u"um"_s), row, 2);
    grid->addWidget(m_times[1], row, 3);
    grid->addWidget(textLabel(u"Uhr"_s), row, 4);

    m_dayOfMonth = newCombo(box, u"cmbMonatlichJeweilsAm"_s, false);
    // Entries for days 1 to 28 carry the key "d=" plus the day; writeDefinition drops the
    // two-character prefix.
    for (int day = FirstDayOfMonth; day <= LastDayOfMonth; ++day)
        m_dayOfMonth->addItem(m_ctx.tr(u"%1. des Monats"_s, {QString::number(day)}),
                              QString(u"d="_s + QString::number(day)));
    row = addOption(TriggerKind::Monthly, u"optMonatlichAm"_s, m_ctx.tr(u"&Monatlich, jeweils am"_s),
                    {m_dayOfMonth, m_times[2]});
    grid->addWidget(m_dayOfMonth, row, 1);
    grid->addWidget(textLabel(u"um"_s), row, 2);
    grid->addWidget(m_times[2], row, 3);
    grid->addWidget(textLabel(u"Uhr"_s), row, 4);

    // Removable media by their mount points (a letter names a drive elsewhere).
    m_drive = newCombo(box, u"cmbLaufwerk"_s, false);
    // The first entry, with key "l=all", stands for any drive; writeDefinition stores it as "all".
    m_drive->addItem(m_ctx.tr(u"Alle Laufwerke"_s), u"l=all"_s);
    const MountTable mounted = m_ctx.mounts();
    for (const MountTable::Mount& mount : mounted.mounts()) {
        // Only mount points that are their own media root are listed, and each is listed once even
        // when several mounts share a point.
        if (m_ctx.media.rootOf(mount.mountPoint) == mount.mountPoint &&
            m_drive->findData(driveKey(mount.mountPoint)) < 0)
            m_drive->addItem(m_ctx.tr(u"Laufwerk %1:"_s, {mount.mountPoint}), driveKey(mount.mountPoint));
    }
    m_driveNameButton = new QPushButton(m_ctx.tr(u"&Datenträgername..."_s), box);
    m_driveNameButton->setObjectName(u"cmdNameOfTheBackupDrive"_s);
    connect(m_driveNameButton, &QPushButton::clicked, this, &ScheduleEditorDialog::askDriveName);
    row = addOption(TriggerKind::MediumInserted, u"optBeiAnschlussVonLaufwerk"_s,
                    m_ctx.tr(u"&Bei Einlegen eines Datenträgers in"_s), {m_drive});
    grid->addWidget(m_drive, row, 1);
    grid->addWidget(m_driveNameButton, row, 2, 1, 3);

    // Every combo, and the line edit of each editable one, gets the focus and click filter. Any
    // change of index or text rebuilds the description.
    for (const Option& option : std::as_const(m_options)) {
        for (QComboBox* combo : option.combos) {
            combo->installEventFilter(this);
            if (combo->lineEdit())
                combo->lineEdit()->installEventFilter(this);
            connect(combo, &QComboBox::currentIndexChanged, this, &ScheduleEditorDialog::updateDescription);
            connect(combo, &QComboBox::editTextChanged, this, &ScheduleEditorDialog::updateDescription);
        }
    }
}

void ScheduleEditorDialog::loadDefinition(qint64 id)
{
    const Recordset& table = *m_ctx.autoBackups;
    auto row = table.clone();
    // Id 0 skips the search and means a new definition.
    while (id != 0 && !row->eof() && row->field(col::Id).toLongLong() != id)
        row->moveNext();
    // A missing Id is reported and then treated like a new definition, except that no job is
    // filled in; a new definition takes the current job's file.
    if (id == 0 || row->eof()) {
        if (id != 0) {
            MessageRequest request;
            request.text = m_ctx.tr(u"Datensatz konnte nicht gefunden werden: "_s) + QString::number(id);
            request.buttons = vb::Critical;
            showMessage(m_ctx, request);
        }
        // Catch-up and active start from the table's column defaults.
        m_catchUp->setChecked(table.columnDefaultValue(col::Nachholen).toBool());
        m_active = table.columnDefaultValue(col::bActive).toBool();
        if (id == 0)
            showJob(m_ctx.job.fileName);
        updateDescription();
        return;
    }

    m_catchUp->setChecked(row->field(col::Nachholen).toBool());
    m_active = row->field(col::bActive).toBool();
    m_driveName = row->field(col::DriveName).toString();
    m_adjustPath = row->field(col::AdjustPath).toBool();
    const QString time = row->field(col::Uhrzeit).toString();
    // The stored time goes into all three time combos; the chooseOption call at the end clears all
    // but the chosen option's combos.
    for (QComboBox* combo : m_times)
        combo->setEditText(time);
    const int weekday = row->field(col::Wochentag).toInt();
    // Stored weekdays 1 to 7 map to indices 0 to 6, and any other value selects nothing.
    m_weekday->setCurrentIndex(weekday >= 1 && weekday <= 7 ? weekday - 1 : -1);
    const int day = row->field(col::iOption1).toInt();
    // A stored day of 5 selects "5. des Monats"; days outside 1 to 28 select nothing.
    m_dayOfMonth->setCurrentIndex(day >= FirstDayOfMonth && day <= LastDayOfMonth ? day - 1 : -1);
    // One stored minute count fills both the idle and the interval combo; a count with no matching
    // key leaves both unselected.
    const QString minutesKey = ScheduleEditing::keyOfMinutes(row->field(col::Minuten).toInt());
    selectKey(m_idleMinutes, minutesKey);
    selectKey(m_intervalMinutes, minutesKey);
    const QString drive = row->field(col::sOption1).toString();
    if (!drive.isEmpty() && m_drive->findData(driveKey(drive)) < 0) // a medium not mounted now
        m_drive->addItem(m_ctx.tr(u"Laufwerk %1:"_s, {drive}), driveKey(drive));
    // An empty drive gives the key "l=", which matches no entry and leaves the combo unselected.
    selectKey(m_drive, driveKey(drive));
    showJob(row->field(col::File).toString());

    const int mode = row->field(col::Modus).toInt();
    // A stored Modus that matches no option falls back to AfterLogOn.
    const bool known = std::any_of(m_options.cbegin(), m_options.cend(),
                                   [mode](const Option& option) { return static_cast<int>(option.kind) == mode; });
    chooseOption(known ? static_cast<TriggerKind>(mode) : TriggerKind::AfterLogOn);
}

void ScheduleEditorDialog::chooseOption(TriggerKind kind)
{
    for (const Option& option : std::as_const(m_options)) {
        if (option.kind == kind) {
            // If the button was not checked yet, its toggled handler has already run optionChosen,
            // so it runs twice in that case.
            option.button->setChecked(true);
            optionChosen(); // also when it was chosen already
        }
    }
}

// The chosen option's fields count; the others are greyed, emptied and left out of keyboard navigation.
void ScheduleEditorDialog::optionChosen()
{
    const Option& chosen = chosenOption();
    for (const Option& option : std::as_const(m_options)) {
        for (QComboBox* combo : option.combos) {
            const bool counts = option.kind == chosen.kind;
            setFieldColour(combo, counts ? FieldColour::Window : FieldColour::ButtonFace);
            // ClickFocus keeps Tab away from greyed combos, but a click still focuses them, and
            // eventFilter then chooses their option.
            combo->setFocusPolicy(counts ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
    // Emptying the other options' combos fires their change signals, and each of those rebuilds
    // the description.
    for (const Option& option : std::as_const(m_options)) {
        for (QComboBox* combo : option.combos) {
            if (!chosen.combos.contains(combo))
                clearCombo(combo);
        }
    }
    m_driveNameButton->setEnabled(chosen.kind == TriggerKind::MediumInserted);
    // Catch-up can only be set for the clock-time options (daily, weekly, monthly); its tick is
    // still written for every kind.
    m_catchUp->setEnabled(chosen.kind == TriggerKind::Daily || chosen.kind == TriggerKind::Weekly ||
                          chosen.kind == TriggerKind::Monthly);
    updateDescription();
}

const ScheduleEditorDialog::Option& ScheduleEditorDialog::chosenOption() const
{
    for (const Option& option : m_options) {
        if (option.button->isChecked())
            return option;
    }
    return m_options.first();
}

void ScheduleEditorDialog::updateDescription()
{
    // Returns early until options and the drive-name button exist, because chosenOption needs at
    // least one option.
    if (m_options.isEmpty() || !m_driveNameButton)
        return;
    const Option& chosen = chosenOption();
    const QString caption = chosen.button->text();
    const QString clock = m_ctx.tr(u"Uhr"_s);
    const QString at = m_ctx.tr(u"um"_s);
    QString text;
    switch (chosen.kind) {
    case TriggerKind::AfterLogOn:
    case TriggerKind::BeforeLogOff:
        text = caption;
        break;
    case TriggerKind::Daily:
        // The daily caption ends in a space, hence trimmed; 08:00 gives "Täglich, jeweils um 08:00
        // Uhr" once the ampersand is removed.
        text = caption.trimmed() + u' ' + m_times[0]->currentText() + u' ' + clock;
        break;
    case TriggerKind::Weekly:
        // For example, "Jeden Montag um 08:00 Uhr".
        text = caption + u' ' + m_weekday->currentText() + u' ' + at + u' ' + m_times[1]->currentText() + u' ' + clock;
        break;
    case TriggerKind::Monthly:
        text =
            caption + u' ' + m_dayOfMonth->currentText() + u' ' + at + u' ' + m_times[2]->currentText() + u' ' + clock;
        break;
    case TriggerKind::Idle:
    case TriggerKind::Interval:
        text = caption + u' ' + chosen.combos.first()->currentText();
        break;
    case TriggerKind::MediumInserted:
        text = caption + u' ' + m_drive->currentText();
        // A required drive name is appended in brackets, for example "… Alle Laufwerke
        // (Datenträgername BACKUP)".
        if (!m_driveName.isEmpty())
            text += u" ("_s + m_ctx.tr(u"Datenträgername"_s) + u' ' + m_driveName + u')';
        break;
    }
    // Every ampersand is removed, both the mnemonics of the captions and any ampersand in typed or
    // stored text.
    m_description->setText(text.remove(u'&'));
}

void ScheduleEditorDialog::showJob(const QString& path)
{
    m_jobPath = path;
    // m_jobPath always holds the full path; the field shows the title unless it has focus or the
    // path is empty.
    m_job->setText(m_job->hasFocus() || path.isEmpty() ? path : titleOfJob(path));
}

bool ScheduleEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_job && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Gaining focus shows the full path, and losing it shows the title again.
        m_job->setText(event->type() == QEvent::FocusIn || m_jobPath.isEmpty() ? m_jobPath : titleOfJob(m_jobPath));
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        // Entering or opening a combo box chooses its option.
        for (const Option& option : std::as_const(m_options)) {
            for (QComboBox* combo : option.combos) {
                // Checking the button fires toggled and so optionChosen, which keeps this combo's
                // contents and empties the other options' combos.
                if ((watched == combo || watched == combo->lineEdit()) && !option.button->isChecked())
                    option.button->setChecked(true);
            }
        }
    }
    // The event still reaches the combo, so the click opens it as usual.
    return QDialog::eventFilter(watched, event);
}

void ScheduleEditorDialog::chooseJob()
{
    const QString jobFolder = defaultJobFolder(m_ctx);
    QString chosen;
    // Case-insensitive prefix test. A job inside the default job folder is chosen through
    // ctx.ui.chooseJob, and any other job, or none, through a file dialog opened at that folder.
    if (!m_jobPath.isEmpty() && m_jobPath.toLower().startsWith(jobFolder.toLower())) {
        chosen = m_ctx.ui.chooseJob(jobFolder, true); // a job may be opened in a main window from there
    } else {
        // The folder is created first so the file dialog can open inside it.
        QDir().mkpath(jobFolder);
        FileDialogRequest request;
        request.filter = m_ctx.tr(u"Backup Auftrag"_s) + u" (*.qvb)|*.qvb"_s;
        request.defaultExtension = u"qvb"_s;
        request.initialFolder = jobFolder;
        chosen = m_ctx.ui.openFileDialog(request);
    }
    // Cancelling either chooser keeps the current job.
    if (chosen.isEmpty())
        return;
    showJob(chosen);
    // Resets the error colour that requiredFieldsFilled may have set.
    setFieldColour(m_job, FieldColour::ButtonFace);
}

void ScheduleEditorDialog::editJob()
{
    // Starts a separate process of m_program with "/edit" and the path; nothing happens unless the
    // path names an existing file.
    if (QFileInfo(m_jobPath).isFile())
        ProcessControl::startDetached(m_program, {u"/edit"_s, m_jobPath});
}

void ScheduleEditorDialog::askDriveName()
{
    // Without a stored name, the label of the job's first destination is offered unticked; with a
    // stored name, that name is offered ticked.
    const bool offered = m_driveName.isEmpty();
    const QString name = offered ? firstDestinationLabel(m_ctx, m_jobPath) : m_driveName;
    const std::optional<DriveNameDialog::Choice> choice =
        DriveNameDialog::ask(m_ctx, this, name, !offered, m_adjustPath);
    // Cancel keeps the previous name and adjust setting.
    if (choice) {
        m_driveName = choice->driveName;
        m_adjustPath = choice->adjustPath;
    }
    updateDescription();
}

// Every time typed must be one the scheduler reads; the first that is not is marked and named.
bool ScheduleEditorDialog::timesAreValid()
{
    for (QComboBox* combo : m_times) {
        const QString text = combo->currentText();
        // Empty times are passed over here; an empty time of the chosen option is caught by
        // requiredFieldsFilled.
        if (text.isEmpty() || ScheduleEditing::isTimeOfDay(text))
            continue;
        // Times are checked in the order daily, weekly, monthly, and only the first bad one is
        // marked, focused and reported.
        setFieldColour(combo, FieldColour::Error);
        combo->setFocus();
        MessageRequest request;
        request.text = m_ctx.tr(u"Falsches Format: %1"_s, {text});
        request.buttons = vb::Critical;
        showMessage(m_ctx, request);
        return false;
    }
    return true;
}

// Marks every empty field the chosen option needs, and the job when none is chosen.
bool ScheduleEditorDialog::requiredFieldsFilled()
{
    bool filled = true;
    for (QComboBox* combo : chosenOption().combos) {
        // currentText is the typed text of an editable combo and the selected entry of the others,
        // so an unselected combo counts as empty.
        if (combo->currentText().isEmpty()) {
            setFieldColour(combo, FieldColour::Error);
            filled = false;
        }
    }
    // A missing job only gets the error colour and does not make the result false; save checks the
    // path next and shows a message.
    if (m_jobPath.isEmpty())
        setFieldColour(m_job, FieldColour::Error);
    return filled;
}

void ScheduleEditorDialog::save()
{
    // Checks run in order (time format, description refresh, required fields, job) before the file
    // is touched at all.
    if (!timesAreValid())
        return;
    updateDescription();
    if (!requiredFieldsFilled())
        return;
    if (m_jobPath.isEmpty()) {
        MessageRequest request;
        request.text = m_ctx.tr(u"Bitte wählen Sie erst einen Auftrag aus!"_s);
        request.buttons = vb::Information;
        request.title = m_ctx.tr(u"Automatische Datensicherung"_s);
        showMessage(m_ctx, request);
        m_chooseJob->setFocus();
        return;
    }
    try {
        readAutoBackupsForEdit(m_ctx); // the definitions as the file holds them now
        Recordset& table = *m_ctx.autoBackups;
        qint64 highestId = 0;
        // The loop stops on the row with m_id, or reaches eof with highestId as the largest Id
        // seen.
        for (table.moveFirst(); !table.eof(); table.moveNext()) {
            if (m_id != 0 && table.field(col::Id).toLongLong() == m_id)
                break;
            highestId = std::max(highestId, table.field(col::Id).toLongLong());
        }
        if (m_id == 0) {
            table.addNew();
            // A new row gets one more than the highest Id, so existing Ids 3, 7 and 5 give 8.
            table.setField(col::Id, highestId + 1);
        }
        if (!table.eof()) { // else another instance deleted it meanwhile: nothing to write
            writeDefinition(table);
            if (!saveAutoBackups(m_ctx, SaveBy::User))
                return; // the box said why; what was entered stays for another try
        }
    } catch (const QvError& error) {
        // Read and write errors are shown with their description, and the dialog stays open with
        // what was entered.
        MessageRequest request;
        request.text = u"cmdOK_Click: "_s + error.description();
        request.buttons = vb::Critical;
        showMessage(m_ctx, request);
        return;
    }
    // m_saved makes done announce the change.
    m_saved = true;
    accept();
}

void ScheduleEditorDialog::writeDefinition(Recordset& row)
{
    // One clock reading is used for every date written below.
    const QDateTime now = m_ctx.clock.now();
    row.setField(col::Description, m_description->text());
    row.setField(col::File, m_jobPath);
    row.setField(col::Nachholen, m_catchUp->isChecked());
    row.setField(col::bActive, m_active);
    row.setField(col::DriveName, m_driveName);
    row.setField(col::AdjustPath, m_adjustPath);
    // Columns of other trigger kinds are left as stored, so switching options keeps their old
    // values in the row.
    const TriggerKind kind = chosenOption().kind;
    row.setField(col::Modus, static_cast<int>(kind));
    switch (kind) {
    case TriggerKind::AfterLogOn:
    case TriggerKind::BeforeLogOff:
        break;
    case TriggerKind::Weekly:
        row.setField(col::Wochentag, m_weekday->currentIndex() + 1);
        row.setField(col::Uhrzeit, m_times[1]->currentText());
        // Weekly and monthly also set LastStartedAt through ScheduleEditing from today's date and
        // the chosen day and time.
        row.setField(col::LastStartedAt, ScheduleEditing::weeklyLastStart(now.date(), m_weekday->currentIndex() + 1,
                                                                          m_times[1]->currentText()));
        break;
    case TriggerKind::Daily:
        row.setField(col::Uhrzeit, m_times[0]->currentText());
        break;
    case TriggerKind::Idle:
    case TriggerKind::Interval:
        row.setField(col::Minuten, ScheduleEditing::minutesOfKey(keyOf(chosenOption().combos.first())));
        break;
    case TriggerKind::Monthly: {
        // The day comes from the key, so "d=15" gives 15.
        const int day = keyOf(m_dayOfMonth).mid(2).toInt();
        row.setField(col::iOption1, day);
        row.setField(col::Uhrzeit, m_times[2]->currentText());
        row.setField(col::LastStartedAt, ScheduleEditing::monthlyLastStart(now.date(), day, m_times[2]->currentText()));
        break;
    }
    case TriggerKind::MediumInserted:
        // The drive key without "l=", so "all" for every drive.
        row.setField(col::sOption1, keyOf(m_drive).mid(2));
        break;
    }
    // The time is read back from the row, so an Uhrzeit left from an earlier kind also counts
    // here.
    const QString time = row.field(col::Uhrzeit).toString();
    if (!time.isEmpty()) {
        // A time already passed today: neither run nor catch-up today.
        if (ScheduleEditing::timeOfDayPassed(now, time)) {
            row.setField(col::dExecutionDay, now);
        } else {
            // A time still ahead today resets both day columns to ZeroDate.
            row.setField(col::dExecutionDay, ZeroDate);
            row.setField(col::dNachholenDay, ZeroDate);
        }
    }
    row.setField(col::bChanged, true);
}

bool ScheduleEditorDialog::notifyAfterRuns() const
{
    return m_notify->isChecked();
}

void ScheduleEditorDialog::setNotifyAfterRuns(bool notify)
{
    m_notify->setChecked(notify);
}

void ScheduleEditorDialog::done(int result)
{
    // Runs on every close, saved or not: auto-start registration and the notify setting are
    // written each time.
    registerAutoStart(m_ctx, m_program);
    m_ctx.settings.setOn(Setting::MessageWindowOnlyAtWarnings, !m_notify->isChecked());
    // Only a successful save announces the change through m_program.
    if (m_saved)
        announceAutoBackupChange(m_ctx, m_program);
    QDialog::done(result);
}
