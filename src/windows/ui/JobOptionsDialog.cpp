/*
 * Edits the current job's own settings, which are kept in the job's table. Each option property
 * gets a check box, and two text boxes hold the script paths stored in the BackupFrom and BackupTo
 * fields of the properties row. loadJob copies the table into the controls and clears m_changed.
 * okClicked writes everything back only when something was changed, and only after checking that
 * both paths fit their field. The exclusion, email and printer buttons write into the job at once,
 * so m_jobChanged, which showFor returns, can be true even when the dialog is cancelled.
 */
#include "windows/ui/JobOptionsDialog.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "engine/ui/ExclusionListDialog.h"
#include "store/JobItems.h"
#include "store/JobProperties.h"
#include "store/OptionRules.h"
#include "store/ui/LogPrinterChoice.h"
#include "store/ui/SaveSettings.h"
#include "store/ui/HelpPage.h"
#include "util/ui/TextBoxFocusRule.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int FileMustExistHideReadOnly = 4100;

// Shows a job property's number: 0 clear, 1 ticked, 2 partially checked (the job follows the program).
void setBoxState(QCheckBox* box, int state)
{
    // Tristate is switched on only for the follow-the-program state, so a box loaded as 0 or 1
    // cannot be clicked into partial. Any value other than FollowProgram or 1 shows as clear.
    box->setTristate(state == OptionRules::FollowProgram);
    box->setCheckState(state == OptionRules::FollowProgram ? Qt::PartiallyChecked
                       : state == 1                        ? Qt::Checked
                                                           : Qt::Unchecked);
}

int boxState(const QCheckBox* box)
{
    // The inverse of setBoxState: partial gives FollowProgram, ticked gives 1, and anything else
    // gives 0, so each of the three states survives a load and save unchanged.
    switch (box->checkState()) {
    case Qt::PartiallyChecked:
        return OptionRules::FollowProgram;
    case Qt::Checked:
        return 1;
    default:
        return 0;
    }
}

bool onPropertiesRow(const Recordset& table)
{
    // The script paths and the mail address are read and written only when the table's current row
    // is the job's properties row, which is marked by PropertiesRowId in IdBackup. The bof and eof
    // checks reject an empty table and a cursor past either end.
    return !table.bof() && !table.eof() && table.field(JobColumn::IdBackup).toInt() == JobItems::PropertiesRowId;
}
} // namespace

JobOptionsDialog::JobOptionsDialog(AppContext& ctx, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ctx(ctx)
{
    setObjectName(u"jobOptionsDialog"_s);
    setWindowTitle(ctx.tr(u"Einstellungen für den aktuellen Auftrag"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    const auto addBox = [&](QGroupBox* frame, const QString& property, const QString& caption) {
        auto* box = new QCheckBox(caption, frame);
        // For example, the property NAP gives the object name chkNAP.
        box->setObjectName(u"chk"_s + property);
        // A click leaves the "follows the program" state for good.
        connect(box, &QCheckBox::clicked, this, [this, box] {
            // Clicking a partial box moves it to ticked. Switching tristate off then keeps every
            // later click between ticked and clear.
            box->setTristate(false);
            m_changed = true;
        });
        // loadJob, okClicked and the email and printer buttons look boxes up here by property
        // name.
        m_boxes.insert(property, box);
        return box;
    };
    const auto addButton = [&](QGroupBox* frame, const QString& name, const QString& caption) {
        auto* button = new QPushButton(caption, frame);
        button->setObjectName(name);
        button->setAutoDefault(false);
        return button;
    };

    auto* fraBefore = new QGroupBox(ctx.tr(u"Vor dem Backup"_s), this);
    auto* beforeLayout = new QVBoxLayout(fraBefore);
    beforeLayout->addWidget(scriptRow(fraBefore, u"ScriptBefore"_s, m_txtScriptBefore));
    beforeLayout->addWidget(
        addBox(fraBefore, u"NAP"_s, ctx.tr(u"&Archiv-Bit überprüfen für die Auswahl der zu sichernden Dateien"_s)));
    beforeLayout->addWidget(addBox(fraBefore, u"DELDEST"_s, ctx.tr(u"&Ziel löschen"_s)));
    QPushButton* cmdExcluded =
        addButton(fraBefore, u"cmdExcluded"_s, ctx.tr(u"Au&sgeschlossene Dateien und -Typen..."_s));
    beforeLayout->addWidget(cmdExcluded, 0, Qt::AlignLeft);

    auto* fraAfter = new QGroupBox(ctx.tr(u"Nach dem Backup"_s), this);
    auto* afterLayout = new QGridLayout(fraAfter);
    afterLayout->addWidget(scriptRow(fraAfter, u"ScriptAfter"_s, m_txtScriptAfter), 0, 0, 1, 2);
    afterLayout->addWidget(addBox(fraAfter, u"ANZ"_s, ctx.tr(u"Archivbit nicht &zurücksetzen"_s)), 1, 0);
    afterLayout->addWidget(addBox(fraAfter, u"LOGMAIL"_s, ctx.tr(u"&Protokoll senden"_s)), 2, 0);
    QPushButton* cmdEmail = addButton(fraAfter, u"cmdEmail"_s, ctx.tr(u"&Email-Adresse..."_s));
    afterLayout->addWidget(cmdEmail, 2, 1);
    afterLayout->addWidget(addBox(fraAfter, u"LOGPRINT"_s, ctx.tr(u"Protokoll aus&drucken"_s)), 3, 0);
    QPushButton* cmdPrinter = addButton(fraAfter, u"cmdPrinter"_s, ctx.tr(u"Dr&ucker..."_s));
    afterLayout->addWidget(cmdPrinter, 3, 1);
    afterLayout->addWidget(addBox(fraAfter, u"LOGDELETE"_s, ctx.tr(u"&Protokolldatei löschen"_s)), 4, 0, 1, 2);
    afterLayout->addWidget(
        addBox(fraAfter, u"SYNC"_s, ctx.tr(u"&Gelöschte Dateien auch auf Sicherungs-Medium entfernen"_s)), 5, 0, 1, 2);
    afterLayout->addWidget(addBox(fraAfter, u"CHK"_s, ctx.tr(u"&Datensicherung überprüfen"_s)), 6, 0, 1, 2);
    afterLayout->setColumnStretch(0, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cmdOK = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setDefault(true);
    QPushButton* cmdCancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(u"cmdCancel"_s);

    auto* layout = new QVBoxLayout(this);
    // With SetFixedSize the dialog keeps the layout's size hint, in line with the fixed-size
    // window flag.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(fraBefore);
    layout->addWidget(fraAfter);
    layout->addWidget(buttons);

    connect(cmdExcluded, &QPushButton::clicked, this, &JobOptionsDialog::excludedClicked);
    connect(cmdEmail, &QPushButton::clicked, this, &JobOptionsDialog::emailClicked);
    connect(cmdPrinter, &QPushButton::clicked, this, &JobOptionsDialog::printerClicked);
    connect(cmdOK, &QPushButton::clicked, this, &JobOptionsDialog::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // F1 opens the help page for this dialog.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { openHelpPage(m_ctx, u"einstellungen__die_fuer_den_ak.htm"_s); });
    TextBoxFocusRule::install(this);

    // Called last, once every box and script field exists. Filling the script fields fires
    // textChanged, which sets m_changed, so loadJob has to clear it afterwards.
    loadJob();
}

QWidget* JobOptionsDialog::scriptRow(QWidget* frame, const QString& name, QLineEdit*& box)
{
    auto* row = new QWidget(frame);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(m_ctx.tr(u"&Script ausführen:"_s), row);
    box = new QLineEdit(row);
    box->setObjectName(u"txt"_s + name);
    // Wide enough for about 45 average characters.
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 45);
    label->setBuddy(box);
    auto* button = new QToolButton(row);
    button->setObjectName(u"cmd"_s + name);
    button->setText(u"..."_s);
    layout->addWidget(label);
    layout->addWidget(box, 1);
    layout->addWidget(button);
    // box is captured by value, so each "..." button fills the text box of its own row.
    connect(button, &QToolButton::clicked, this, [this, box] { chooseScript(box); });
    connect(box, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    return row;
}

void JobOptionsDialog::loadJob()
{
    Recordset& table = *m_ctx.job.table;
    for (const QString& name : OptionRules::JobOptionProperties) {
        // Each property is read with the program-wide default from the registry as the fallback,
        // then turned into 0, 1 or FollowProgram by taskPropertyState.
        const QString value = taskProperty(table, name, OptionRules::taskPropertyDefault(m_ctx.registry, name));
        setBoxState(m_boxes.value(name), OptionRules::taskPropertyState(value));
    }
    // Without the properties row, both script fields stay empty.
    if (onPropertiesRow(table)) {
        m_txtScriptBefore->setText(table.field(JobColumn::BackupFrom).toString());
        m_txtScriptAfter->setText(table.field(JobColumn::BackupTo).toString());
    }
    m_changed = false;
}

void JobOptionsDialog::chooseScript(QLineEdit* box)
{
    FileDialogRequest request;
    request.filter = m_ctx.tr(u"Script-Dateien"_s) + u" (*.sh, *.bash, *.py, *.pl)|*.sh;*.bash;*.py;*.pl|"_s +
                     m_ctx.tr(u"Alle Dateien"_s) + u" (*.*)|*.*"_s;
    request.flags = FileMustExistHideReadOnly;
    // When a path is already entered, the file dialog opens in that path's folder.
    if (!box->text().isEmpty())
        request.initialFolder = QFileInfo(box->text()).absolutePath();
    const QString file = m_ctx.ui.openFileDialog(request);
    if (!file.isEmpty())
        box->setText(file);
}

void JobOptionsDialog::excludedClicked()
{
    // The exclusion list is edited and stored by its own dialog. A true result marks the job
    // changed right away, whether or not this dialog later ends with OK.
    if (ExclusionListDialog::showList(m_ctx, this, true)) {
        m_ctx.job.changed = true;
        m_jobChanged = true;
    }
}

void JobOptionsDialog::emailClicked()
{
    Recordset& table = *m_ctx.job.table;
    taskProperty(table, u"LOGMAIL"_s, u"0"_s);
    // The job's own address comes first; the program-wide LogMailTo setting fills in when the job
    // has none.
    QString address = onPropertiesRow(table) ? table.field(JobColumn::sOption2).toString() : QString();
    const QString programAddress = m_ctx.settings.text(Setting::LogMailTo);
    if (address.isEmpty())
        address = programAddress;

    const std::optional<QString> answer =
        m_ctx.ui.inputBox(m_ctx.tr(u"Email-Adresse"_s) + u':', m_ctx.tr(u"An Email-Adresse senden"_s), address);
    // Cancelling, or confirming an empty address, leaves both the job and the settings untouched.
    if (!answer || answer->isEmpty())
        return;
    // The first address given becomes the program's too.
    if (programAddress.isEmpty() && !saveSettings(m_ctx, [&] { m_ctx.settings.setText(Setting::LogMailTo, *answer); }))
        return;
    // If the program settings could not be saved, the method has already returned above. Here the
    // box is ticked and the property written at once, and the address goes into sOption2 only when
    // the cursor is on the properties row.
    setBoxState(m_boxes.value(u"LOGMAIL"_s), 1);
    setTaskProperty(table, u"LOGMAIL"_s, u"1"_s);
    if (onPropertiesRow(table))
        table.setField(JobColumn::sOption2, *answer);
    m_changed = true;
    // Written into the job at once, so the job is offered for saving even when the dialog is cancelled.
    m_ctx.job.changed = true;
    m_jobChanged = true;
}

void JobOptionsDialog::printerClicked()
{
    // Nothing changes when no printer was chosen.
    if (!chooseLogPrinter(m_ctx, this))
        return;
    setBoxState(m_boxes.value(u"LOGPRINT"_s), 1);
    setTaskProperty(*m_ctx.job.table, u"LOGPRINT"_s, u"1"_s);
    m_changed = true;
    m_ctx.job.changed = true;
    m_jobChanged = true;
}

void JobOptionsDialog::okClicked()
{
    // When nothing was touched, OK only closes and leaves the table as it was loaded.
    if (m_changed) {
        // A script path cut to its field would run another program.
        for (const QLineEdit* box : {m_txtScriptBefore, m_txtScriptAfter}) {
            // On the first path that does not fit, a message names the byte limit and the path,
            // nothing is written, and the dialog stays open.
            if (!JobItems::fitsField(box->text(), JobItems::PathFieldWidth)) {
                MessageRequest message;
                message.text = m_ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                        {QString::number(JobItems::PathFieldWidth), box->text()});
                message.buttons = vb::Critical;
                showMessage(m_ctx, message);
                return;
            }
        }
        Recordset& table = *m_ctx.job.table;
        // Every box is written back, including those still partial, which store the FollowProgram
        // number as text.
        for (const QString& name : OptionRules::JobOptionProperties)
            setTaskProperty(table, name, QString::number(boxState(m_boxes.value(name))));
        if (onPropertiesRow(table)) {
            table.setField(JobColumn::BackupFrom, m_txtScriptBefore->text());
            table.setField(JobColumn::BackupTo, m_txtScriptAfter->text());
        }
        // Both flags are set: the first so the job is offered for saving, the second so showFor
        // reports the change.
        m_ctx.job.changed = true;
        m_jobChanged = true;
    }
    accept();
}

bool JobOptionsDialog::showFor(AppContext& ctx, QWidget* owner)
{
    JobOptionsDialog dialog(ctx, owner);
    dialog.exec();
    // Returns m_jobChanged rather than the exec result, so writes made through the buttons count
    // even after Abbrechen.
    return dialog.m_jobChanged;
}
