/*
 * Adds one exclusion pattern, either to the current job's exclusion rows or to one of two global
 * text settings. Which one depends on setTaskOptions and on the chosen radio button. addClicked
 * turns an existing folder into a pattern for its contents and checks the job field width. It then
 * appends the pattern and accepts. showDialog sets the mode before running the dialog modally and
 * reports whether anything was added; closing adds nothing.
 */
#include "engine/ui/ExclusionEntryDialog.h"

#include "store/JobItems.h"
#include "engine/AppContext.h"
#include "util/ui/TextBoxFocusRule.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ExclusionEntryDialog::ExclusionEntryDialog(AppContext& ctx, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ctx(ctx)
{
    setObjectName(u"exclusionEntryDialog"_s);
    setWindowTitle(ctx.tr(u"Ausgeschlossenes Element"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* lblPattern = new QLabel(ctx.tr(u"Datei / Dateimuster:"_s), this);
    m_txtPattern = new QLineEdit(this);
    m_txtPattern->setObjectName(u"txtPattern"_s);
    m_txtPattern->setMinimumWidth(m_txtPattern->fontMetrics().averageCharWidth() * 50);
    lblPattern->setBuddy(m_txtPattern);
    auto* lblExample = new QLabel(ctx.tr(u"Beispiel: *.tmp"_s), this);
    lblExample->setEnabled(false);
    m_optExcludeFile = new QRadioButton(ctx.tr(u"&Von vornherein vom Backup ausschliessen"_s), this);
    m_optExcludeFile->setObjectName(u"optExludeFile"_s);
    // Excluding the file is the preselected choice.
    m_optExcludeFile->setChecked(true);
    m_optDontSayFailures = new QRadioButton(ctx.tr(u"&Lediglich keine Meldung anzeigen bei Fehler"_s), this);
    m_optDontSayFailures->setObjectName(u"optDontSayFailures"_s);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cmdAdd = buttons->addButton(ctx.tr(u"&Hinzufügen"_s), QDialogButtonBox::AcceptRole);
    cmdAdd->setObjectName(u"cmdAdd"_s);
    cmdAdd->setDefault(true);
    QPushButton* cmdClose = buttons->addButton(ctx.tr(u"S&chließen"_s), QDialogButtonBox::RejectRole);
    cmdClose->setObjectName(u"cmdClose"_s);
    connect(cmdAdd, &QPushButton::clicked, this, &ExclusionEntryDialog::addClicked);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    layout->addWidget(lblPattern);
    layout->addWidget(m_txtPattern);
    layout->addWidget(lblExample);
    // An extra gap the size of the normal spacing separates the pattern from the choices.
    layout->addSpacing(layout->spacing());
    layout->addWidget(m_optExcludeFile);
    layout->addWidget(m_optDontSayFailures);
    layout->addWidget(buttons);
    TextBoxFocusRule::install(this);
}

void ExclusionEntryDialog::setTaskOptions(bool taskOptions)
{
    m_jobMode = taskOptions;
    // For a job's own options only exclusion is possible, so the other choice is disabled and
    // exclusion forced.
    m_optDontSayFailures->setEnabled(!taskOptions);
    if (taskOptions)
        m_optExcludeFile->setChecked(true);
}

void ExclusionEntryDialog::addClicked()
{
    QString text = m_txtPattern->text();
    // A folder stands for everything in it.
    if (!text.isEmpty() && QFileInfo(text).isDir())
        text += text.endsWith(u'/') ? u"*"_s : u"/*"_s;

    if (m_jobMode) {
        // A pattern cut to fit its field would exclude something else: the folder would be backed up again.
        if (!JobItems::fitsField(text, JobItems::PathFieldWidth)) {
            m_ctx.ui.messageBox(m_ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                         {QString::number(JobItems::PathFieldWidth), text}),
                                vb::Exclamation, m_ctx.tr(u"%Productname%"_s));
            // The dialog stays open so the pattern can be shortened.
            m_txtPattern->setFocus();
            return;
        }
        // Reads the job's exclusion rows, appends the pattern and writes them all back; a pattern
        // already in the list is added again.
        QStringList patterns = JobItems::exclusionRows(*m_ctx.job.table, JobItems::JobExclusionRowId);
        patterns << text;
        JobItems::setExclusionRows(*m_ctx.job.table, JobItems::JobExclusionRowId, patterns);
    } else {
        // The radio button chooses which global list receives the pattern.
        const TextSetting list = m_optDontSayFailures->isChecked() ? TextSetting(Setting::DontSayFailuresAbout)
                                                                   : TextSetting(Setting::ExcludedFiles);
        // The pattern is joined with "|"; when the setting was empty, the result starts with "|".
        m_ctx.settings.setText(list, m_ctx.settings.text(list) + u'|' + text);
    }
    // Set only here, so added() stays false for a dialog closed without adding.
    m_added = true;
    accept();
}

bool ExclusionEntryDialog::showDialog(AppContext& ctx, QWidget* owner, bool taskOptions)
{
    ExclusionEntryDialog dialog(ctx, owner);
    // The mode must be set before exec, since it decides where addClicked writes.
    dialog.setTaskOptions(taskOptions);
    dialog.exec();
    return dialog.added();
}
