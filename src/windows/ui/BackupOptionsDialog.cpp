/*
 * Implements the program-wide options dialog with four tabs: general, expert settings, encryption
 * and logging. The constructor builds each page and loads its values from ctx.settings and the
 * stored encryption password; flag members then record which options the user clicked and whether
 * a password box was edited. okClicked checks the passwords, writes all settings in one
 * saveSettings call and lets the job follow the clicked options. showOptions and askFilePassword
 * share one instance held in s_shared for one context; a cancelled shared dialog is deleted so
 * that the next call builds a fresh one, while showOptionPane makes separate instances.
 */
#include "windows/ui/BackupOptionsDialog.h"

#include "engine/AppContext.h"
#include "engine/BackupLog.h"
#include "engine/ShowMessage.h"
#include "engine/ui/ExclusionListDialog.h"
#include "store/EncryptionPassword.h"
#include "store/OptionRules.h"
#include "store/ui/ChooseFolder.h"
#include "store/ui/HelpPage.h"
#include "mail/ui/EmailOptionsDialog.h"
#include "store/ui/LogPrinterChoice.h"
#include "store/ui/OpenLocation.h"
#include "store/ui/SaveSettings.h"
#include "util/QvError.h"
#include "util/ui/TextBoxFocusRule.h"
#include "windows/ui/BehaviourDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The QPointer turns null as soon as the shared dialog is destroyed, whoever deletes it.
QPointer<BackupOptionsDialog> BackupOptionsDialog::s_shared;
// The context the shared dialog was built for; a call with another context replaces the dialog.
AppContext* BackupOptionsDialog::s_sharedContext = nullptr;

namespace {
// The tab keys in tab order.
const QStringList TabKeys = {u"allgemein"_s, u"experteneinstellungen"_s, u"encryption"_s, u"protokollierung "_s};
// Must equal the third entry of TabKeys, the index of the encryption tab.
const QString EncryptionTab = u"encryption"_s;

// A text box that cannot be used now has the button-face colour; one that can, the window colour.
void setBoxColour(QLineEdit* box, bool usable)
{
    // Both shades come from a default QPalette, not from the box's own, so the application palette
    // decides them.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, usable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    box->setPalette(palette);
}

QLabel* explanation(const QString& text, QWidget* parent)
{
    // Wrapping lets the long explanations follow the page width that setPageWidth sets.
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(name);
    // With autoDefault off, a focused button never takes Enter over from the dialog's default OK
    // button.
    result->setAutoDefault(false);
    return result;
}

QCheckBox* checkBox(const QString& name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QRadioButton* radioButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    return option;
}

// Keeps a tab page's text to a readable width, so wrapped explanations do not make the dialog too wide.
void setPageWidth(QWidget* page)
{
    // Example: at an average character width of 7 pixels the page is at least 490 pixels wide.
    page->setMinimumWidth(page->fontMetrics().averageCharWidth() * 70);
}
} // namespace

BackupOptionsDialog::BackupOptionsDialog(AppContext& ctx, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ctx(ctx)
{
    setObjectName(u"backupOptionsDialog"_s);
    setWindowTitle(ctx.tr(u"Optionen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    // The tabs are added in the order of TabKeys, so a tab's index is its key's index there;
    // selectTab and currentTabKey rely on this.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabOptions"_s);
    m_tabs->addTab(buildGeneralTab(), ctx.tr(u"Allgemein"_s));
    m_tabs->addTab(buildExpertTab(), ctx.tr(u"Experten-Einstellungen"_s));
    m_tabs->addTab(buildEncryptionTab(), ctx.tr(u"Verschlüsselung"_s));
    m_tabs->addTab(buildLoggingTab(), ctx.tr(u"Protokollierung"_s));

    // The vertical button box stands to the right of the tabs, aligned to their top.
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* cmdOK = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setDefault(true);
    QPushButton* cmdCancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    QPushButton* cmdHelp = buttons->addButton(ctx.tr(u"&Hilfe"_s), QDialogButtonBox::HelpRole);
    cmdHelp->setObjectName(u"cmdHelp"_s);
    cmdHelp->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &BackupOptionsDialog::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &BackupOptionsDialog::cancelClicked);
    connect(cmdHelp, &QPushButton::clicked, this, &BackupOptionsDialog::showHelp);
    // The help key sequence opens the same page as the Help button.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &BackupOptionsDialog::showHelp);

    auto* layout = new QHBoxLayout(this);
    // SetFixedSize ties the dialog to its layout's hint; keepOneHeight later gives the tab widget
    // one minimum height, so changing tabs does not resize the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons, 0, Qt::AlignTop);

    TextBoxFocusRule::install(this);
    // Every page has to exist by now, since loadSettings fills controls on all four tabs and calls
    // arrangeLogging.
    loadSettings();
}

QWidget* BackupOptionsDialog::buildGeneralTab()
{
    auto* page = new QWidget;
    setPageWidth(page);
    auto* layout = new QVBoxLayout(page);
    m_chkBackupOpenFiles = checkBox(u"chkBackupOpenFiles"_s, m_ctx.tr(u"A&uch offene Dateien sichern"_s), page);
    m_chkNoInterruption =
        checkBox(u"chkOhneUnterbruch"_s, m_ctx.tr(u"&Keine Fehlermeldungen während Backup anzeigen"_s), page);
    layout->addWidget(m_chkBackupOpenFiles);
    layout->addWidget(explanation(
        m_ctx.tr(
            u"Wählen Sie diese Option, wenn %Productname% versuchen soll, offene Dateien zu sichern. Dateien, die während der Sicherung von einer Anwendung geöffnet sind, können oft trotzdem fehlerfrei gesichert werden."_s),
        page));
    // One extra spacing separates the two option groups.
    layout->addSpacing(layout->spacing());
    layout->addWidget(m_chkNoInterruption);
    layout->addWidget(explanation(
        m_ctx.tr(
            u"Wählen Sie diese Option, wenn Sie möchten, dass Fehlermeldungen während dem Backup nicht angezeigt werden, sondern erst bei Beendigung der Datensicherung."_s),
        page));
    layout->addStretch(1);

    QPushButton* cmdFtp = button(u"cmdFtp"_s, m_ctx.tr(u"&Remote Backup (FTP) Einstellungen..."_s), page);
    QPushButton* cmdExcluded = button(u"cmdExcluded"_s, m_ctx.tr(u"Au&sgeschlossene Dateien und -Typen..."_s), page);
    QPushButton* cmdBehaviour = button(u"cmdVerhalten"_s, m_ctx.tr(u"&Programm-Verhalten..."_s), page);
    for (QPushButton* each : {cmdFtp, cmdExcluded, cmdBehaviour})
        layout->addWidget(each, 0, Qt::AlignLeft);

    // A click points the Help button at the open-files page; showHelp uses that page for every
    // topic other than HistoryTypes.
    connect(m_chkBackupOpenFiles, &QCheckBox::clicked, this, [this] { m_helpTopic = HelpTopic::OpenFiles; });
    // The account wizard of the remote backup comes with a later version.
    connect(cmdFtp, &QPushButton::clicked, this, &BackupOptionsDialog::showNotAvailable);
    connect(cmdExcluded, &QPushButton::clicked, this, [this] { ExclusionListDialog::showList(m_ctx, this, false); });
    connect(cmdBehaviour, &QPushButton::clicked, this, [this] { BehaviourDialog::showDialog(m_ctx, this); });
    return page;
}

QWidget* BackupOptionsDialog::buildExpertTab()
{
    auto* page = new QWidget;
    setPageWidth(page);
    auto* layout = new QVBoxLayout(page);
    m_chkQuickMode = checkBox(u"chkQuickMode"_s,
                              m_ctx.tr(u"&Archiv-Bit überprüfen für die Auswahl der zu sichernden Dateien"_s), page);
    layout->addWidget(m_chkQuickMode);
    layout->addWidget(explanation(
        m_ctx.tr(
            u"Wenn Sie diese Option einschalten, wird das Archiv-Bit geprüft, um festzustellen, ob eine Datei gesichert werden soll. Bei ausgeschalteter Option wird geprüft, ob sich die Datei bereits auf dem Backup befindet oder inzwischen geändert hat."_s),
        page));
    layout->addWidget(explanation(m_ctx.tr(u"Gilt nicht für: Sicherung auf Tape"_s), page));
    layout->addSpacing(layout->spacing());

    m_chkFTVersioningOn = checkBox(u"chkFTVersioningOn"_s,
                                   m_ctx.tr(u"Dateitypen, die immer &historisiert gesichert werden müssen:"_s), page);
    m_txtFTVersioning = new QLineEdit(page);
    m_txtFTVersioning->setObjectName(u"txtFTVersioning"_s);
    layout->addWidget(m_chkFTVersioningOn);
    layout->addWidget(explanation(
        m_ctx.tr(
            u"Legen Sie hier fest, welche Dateitypen beim Backup grundsätzlich immer versioniert werden sollen (nicht bei Remote/FTP Backup). Geben Sie dazu die Dateitypen Semikolon-getrennt ein. Beispiel: *.doc ; *.gif"_s),
        page));
    layout->addWidget(m_txtFTVersioning);
    layout->addWidget(explanation(m_ctx.tr(u"Gilt nicht für: Sicherung auf FTP, CD/DVD/Blu-Ray, Tape"_s), page));
    layout->addStretch(1);

    // The flag tells okClicked to make the job follow the program-wide value; any click sets it,
    // even a second one that restores the old state.
    connect(m_chkQuickMode, &QCheckBox::clicked, this, [this] { m_quickModeClicked = true; });
    // clicked carries the new checked state, which only recolours the types box; the box stays
    // editable either way.
    connect(m_chkFTVersioningOn, &QCheckBox::clicked, this, &BackupOptionsDialog::setHistoryTypesActive);
    // A right click on these options opens a one-entry menu leading to the help.
    for (QWidget* control : {static_cast<QWidget*>(m_chkQuickMode), static_cast<QWidget*>(m_chkFTVersioningOn)}) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this,
                [this, control](const QPoint& position) { showHelpMenu(control, position); });
    }
    // eventFilter watches their focus to set the help topic; focus on the types box also switches
    // the option on.
    for (QWidget* control : {static_cast<QWidget*>(m_chkQuickMode), static_cast<QWidget*>(m_chkFTVersioningOn),
                             static_cast<QWidget*>(m_txtFTVersioning)})
        control->installEventFilter(this);
    return page;
}

QWidget* BackupOptionsDialog::buildEncryptionTab()
{
    auto* page = new QWidget;
    setPageWidth(page);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // The algorithm box only shows a fixed, translated text; nothing reads it back.
    auto* txtAlgorithm = new QLineEdit(m_ctx.tr(u"AES 256 Bit"_s), page);
    txtAlgorithm->setObjectName(u"txtAlgorithmus"_s);
    txtAlgorithm->setReadOnly(true);
    form->addRow(m_ctx.tr(u"Algorithmus:"_s), txtAlgorithm);
    m_txtPassword = new QLineEdit(page);
    m_txtPassword->setObjectName(u"txtPasswort"_s);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    form->addRow(m_ctx.tr(u"Passwort für die &Verschlüsselung:"_s), m_txtPassword);
    m_txtPasswordConfirmation = new QLineEdit(page);
    m_txtPasswordConfirmation->setObjectName(u"txtPasswortBestaetigung"_s);
    m_txtPasswordConfirmation->setEchoMode(QLineEdit::Password);
    form->addRow(m_ctx.tr(u"Pa&sswortbestätigung:"_s), m_txtPasswordConfirmation);
    layout->addLayout(form);

    // The red warning frame starts hidden; setPasswordRequired shows it while askFilePassword
    // demands a password.
    m_fraPasswordNote = new QWidget(page);
    m_fraPasswordNote->setObjectName(u"fraPasswordNote"_s);
    auto* noteLayout = new QHBoxLayout(m_fraPasswordNote);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(m_fraPasswordNote);
    // The warning picture takes the style's message box icon and size, as a message box would show
    // it.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    auto* note = explanation(
        m_ctx.tr(
            u"Hinweis: Bitte geben Sie oben das Passwort für die Verschlüsselung an, bevor Dateien gesichert werden!"_s),
        m_fraPasswordNote);
    QPalette notePalette = note->palette();
    // Red is set on the label's own palette, so only the note turns red.
    notePalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    note->setPalette(notePalette);
    noteLayout->addWidget(picture, 0, Qt::AlignTop);
    noteLayout->addWidget(note, 1);
    m_fraPasswordNote->hide();
    layout->addWidget(m_fraPasswordNote);
    layout->addStretch(1);

    // textEdited fires for typing but not for setText, so the flag means the user changed a box
    // and reloadPassword never sets it.
    for (QLineEdit* box : {m_txtPassword, m_txtPasswordConfirmation})
        connect(box, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    return page;
}

QWidget* BackupOptionsDialog::buildLoggingTab()
{
    auto* page = new QWidget;
    setPageWidth(page);
    auto* layout = new QVBoxLayout(page);
    m_chkLoggingOn = checkBox(u"chkLoggingOn"_s, m_ctx.tr(u"&Protokollierung einschalten"_s), page);
    layout->addWidget(m_chkLoggingOn);

    m_lblLogPath = new QLabel(m_ctx.tr(u"P&fad für Protokolldateien:"_s), page);
    m_lblLogPath->setObjectName(u"lblLogPath"_s);
    m_txtLogPath = new QLineEdit(page);
    m_txtLogPath->setObjectName(u"txtLogPath"_s);
    m_lblLogPath->setBuddy(m_txtLogPath);
    m_cmdLogPath = button(u"cmdLogPath"_s, u"..."_s, page);
    m_cmdOpenFolder = button(u"cmdOpenFolder"_s, m_ctx.tr(u"&Ordner öffnen"_s), page);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_txtLogPath, 1);
    pathRow->addWidget(m_cmdLogPath);
    layout->addWidget(m_lblLogPath);
    layout->addLayout(pathRow);
    layout->addWidget(m_cmdOpenFolder, 0, Qt::AlignLeft);
    m_chkLoggingEachFile =
        checkBox(u"chkLoggingEachFile"_s, m_ctx.tr(u"&Jede gesicherte Datei im Protokoll auflisten"_s), page);
    layout->addWidget(m_chkLoggingEachFile);

    // The mail and the print row: the option, when to send or print, and the button of its settings.
    // The two rows do not both fit access keys for their choices into one page: the print row's have none.
    const auto afterRunRow = [&](QCheckBox*& option, QRadioButton*& always, QRadioButton*& onError, const QString& name,
                                 const QString& caption, QPushButton* settings, bool choiceKeys) {
        // Object names are built from name: "LogFileEmail" gives chkLogFileEmail, fraLogFileEmail,
        // optLogFileEmailAlways and optLogFileEmailOnError.
        option = checkBox(u"chk"_s + name, caption, page);
        auto* choice = new QWidget(page);
        choice->setObjectName(u"fra"_s + name);
        auto* choiceLayout = new QHBoxLayout(choice);
        choiceLayout->setContentsMargins(0, 0, 0, 0);
        always = radioButton(u"opt"_s + name + u"Always"_s, choiceKeys ? m_ctx.tr(u"&Immer"_s) : m_ctx.tr(u"Immer"_s),
                             choice);
        onError = radioButton(u"opt"_s + name + u"OnError"_s,
                              choiceKeys ? m_ctx.tr(u"Nur bei &Fehler"_s) : m_ctx.tr(u"Nur bei Fehler"_s), choice);
        // The group belongs to the choice frame and makes the two choices exclusive within their
        // own row only.
        auto* group = new QButtonGroup(choice);
        group->addButton(always);
        group->addButton(onError);
        choiceLayout->addWidget(always);
        choiceLayout->addWidget(onError);
        choiceLayout->addStretch(1);
        auto* grid = new QGridLayout;
        grid->addWidget(option, 0, 0, 1, 2);
        // The spacer, one indicator wide, puts the choices under the option's caption rather than
        // under its box.
        grid->addItem(new QSpacerItem(style()->pixelMetric(QStyle::PM_IndicatorWidth), 0), 1, 0);
        grid->addWidget(choice, 1, 1);
        // The settings button sits in a third column at the end of the choices' row.
        grid->addWidget(settings, 1, 2);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
    };
    QPushButton* cmdEmailOptions = button(u"cmdEmailOptions"_s, m_ctx.tr(u"&Email-Optionen..."_s), page);
    QPushButton* cmdPrinter = button(u"cmdPrinter"_s, m_ctx.tr(u"Dr&ucker..."_s), page);
    afterRunRow(m_chkLogFileEmail, m_optEmailAlways, m_optEmailOnError, u"LogFileEmail"_s,
                m_ctx.tr(u"&An Email-Adresse senden"_s), cmdEmailOptions, true);
    afterRunRow(m_chkLogFilePrint, m_optPrintAlways, m_optPrintOnError, u"LogFilePrint"_s,
                m_ctx.tr(u"Protokoll aus&drucken"_s), cmdPrinter, false);
    layout->addStretch(1);

    // Switching logging only arranges the controls; mail and print also set their flags for
    // okClicked.
    connect(m_chkLoggingOn, &QCheckBox::clicked, this, &BackupOptionsDialog::arrangeLogging);
    connect(m_chkLogFileEmail, &QCheckBox::clicked, this, [this] {
        m_mailClicked = true;
        arrangeLogging();
    });
    connect(m_chkLogFilePrint, &QCheckBox::clicked, this, [this] {
        m_printClicked = true;
        arrangeLogging();
    });
    m_txtLogPath->installEventFilter(this);
    // An empty result from chooseFolder leaves the box as it was.
    connect(m_cmdLogPath, &QPushButton::clicked, this, [this] {
        const QString folder = chooseFolder(m_ctx, this, m_ctx.tr(u"Ordner:"_s), m_txtLogPath->text());
        if (!folder.isEmpty())
            m_txtLogPath->setText(folder);
    });
    // Opens whatever the box holds now, even when it has not been saved yet.
    connect(m_cmdOpenFolder, &QPushButton::clicked, this,
            [this] { openLocation(m_ctx, QUrl::fromLocalFile(m_txtLogPath->text())); });
    // The mail options come with a later version.
    connect(cmdEmailOptions, &QPushButton::clicked, this, [this] { EmailOptionsDialog::showDialog(m_ctx, this); });
    connect(cmdPrinter, &QPushButton::clicked, this, [this] { chooseLogPrinter(m_ctx, this); });
    return page;
}

void BackupOptionsDialog::loadSettings()
{
    // Starts without a password demand; askFilePassword sets one after construction.
    setPasswordRequired(false);
    const Settings& settings = m_ctx.settings;
    m_chkBackupOpenFiles->setChecked(settings.isOn(Setting::BackupOpenFiles));
    m_chkNoInterruption->setChecked(settings.isOn(Setting::NoInterruption));
    m_chkQuickMode->setChecked(settings.isOn(Setting::QuickMode));
    m_chkFTVersioningOn->setChecked(settings.isOn(Setting::HistorizedTypesOn));
    m_txtFTVersioning->setText(settings.text(Setting::HistorizedTypes));
    m_chkLoggingOn->setChecked(settings.isOn(Setting::LoggingOn));
    QString logPath = settings.text(Setting::LogFolder);
    // An empty stored folder shows BackupLog's default folder, and OK then stores that default as
    // the folder.
    m_txtLogPath->setText(logPath.isEmpty() ? BackupLog::logFolder(m_ctx) : logPath);
    m_chkLoggingEachFile->setChecked(settings.isOn(Setting::LoggingEachFile));
    m_chkLogFileEmail->setChecked(settings.isOn(Setting::LogMail));
    (settings.isOn(Setting::LogMailAlways) ? m_optEmailAlways : m_optEmailOnError)->setChecked(true);
    m_chkLogFilePrint->setChecked(settings.isOn(Setting::LogPrint));
    (settings.isOn(Setting::LogPrintAlways) ? m_optPrintAlways : m_optPrintOnError)->setChecked(true);
    // Both boxes get the stored password, so an untouched dialog passes the comparison in
    // okClicked.
    reloadPassword();

    // Each load opens on the general tab.
    selectTab(TabKeys.first());
    arrangeLogging();
    // The flags are cleared last, so the dialog starts with no change recorded.
    m_passwordEdited = false;
    m_quickModeClicked = false;
    m_mailClicked = false;
    m_printClicked = false;
}

void BackupOptionsDialog::reloadPassword()
{
    const QString password = EncryptionPassword::read(m_ctx.registry);
    m_txtPassword->setText(password);
    m_txtPasswordConfirmation->setText(password);
}

void BackupOptionsDialog::showHistoryTypes()
{
    // Called each time showOptions reuses the shared dialog: the history types come back from the
    // stored settings, while the other controls keep what the dialog last held.
    m_txtFTVersioning->setText(m_ctx.settings.text(Setting::HistorizedTypes));
    const bool active = m_ctx.settings.isOn(Setting::HistorizedTypesOn);
    m_chkFTVersioningOn->setChecked(active);
    setBoxColour(m_txtFTVersioning, active);
}

void BackupOptionsDialog::setHistoryTypesActive(bool active)
{
    // Only the colour changes; the box stays editable when the option is off.
    setBoxColour(m_txtFTVersioning, active);
}

void BackupOptionsDialog::arrangeLogging()
{
    const bool logging = m_chkLoggingOn->isChecked();
    // The path box is made read-only and coloured like an unusable box rather than disabled, so it
    // can still take the focus that the event filter watches.
    m_txtLogPath->setReadOnly(!logging);
    setBoxColour(m_txtLogPath, logging);
    for (QWidget* control : std::initializer_list<QWidget*>{m_lblLogPath, m_cmdLogPath, m_cmdOpenFolder,
                                                            m_chkLogFileEmail, m_chkLogFilePrint})
        control->setEnabled(logging);
    // The choices need both logging and their own option. Example: logging on and mail off
    // disables the mail choices, while the mail option itself stays enabled.
    const bool mail = logging && m_chkLogFileEmail->isChecked();
    m_optEmailAlways->setEnabled(mail);
    m_optEmailOnError->setEnabled(mail);
    const bool print = logging && m_chkLogFilePrint->isChecked();
    m_optPrintAlways->setEnabled(print);
    m_optPrintOnError->setEnabled(print);
}

void BackupOptionsDialog::selectTab(const QString& tabKey)
{
    // The key is trimmed and lowercased, so " Encryption" matches; an unknown key selects no tab
    // and the current one stays.
    const QString wanted = tabKey.trimmed().toLower();
    for (qsizetype i = 0; i < TabKeys.size(); ++i) {
        // The stored keys are trimmed too, since the logging key ends with a space; currentTabKey
        // still returns it with that space.
        if (TabKeys.at(i).trimmed() == wanted)
            m_tabs->setCurrentIndex(int(i));
    }
}

QString BackupOptionsDialog::currentTabKey() const
{
    // An index outside TabKeys gives an empty string.
    return TabKeys.value(m_tabs->currentIndex());
}

void BackupOptionsDialog::setPasswordRequired(bool required)
{
    m_passwordRequired = required;
    m_fraPasswordNote->setVisible(required);
}

void BackupOptionsDialog::keepOneHeight()
{
    // Pages with wrapped texts ask for their height at the dialog's width, so each tab would give the dialog a
    // height of its own: the tabs get the height the tallest page needs.
    const QSignalBlocker blocker(m_tabs);
    // The blocker keeps visiting each page from emitting currentChanged; the tab shown before is
    // restored afterwards.
    const int shown = m_tabs->currentIndex();
    int tallest = 0;
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        m_tabs->setCurrentIndex(tab);
        // invalidate drops the cached hints, so each page's size is measured anew.
        layout()->invalidate();
        const QSize hint = layout()->totalSizeHint();
        tallest = std::max(tallest,
                           layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(hint.width()) : hint.height());
    }
    m_tabs->setCurrentIndex(shown);
    const QMargins margins = layout()->contentsMargins();
    // The layout's top and bottom margins are taken off, since the value is the tab widget's own
    // minimum height.
    m_tabs->setMinimumHeight(tallest - margins.top() - margins.bottom());
}

void BackupOptionsDialog::showEvent(QShowEvent* event)
{
    // A minimum height of 0 means keepOneHeight has not run for this instance, so it measures only
    // at the first showing.
    if (m_tabs->minimumHeight() == 0)
        keepOneHeight();
    QDialog::showEvent(event);
    // Focus is set after the base showEvent when the dialog opens on the encryption tab.
    if (currentTabKey() == EncryptionTab)
        m_txtPassword->setFocus();
}

void BackupOptionsDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Coming back to the window on the encryption tab puts the focus into the password box, unless
    // the confirmation box has it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && currentTabKey() == EncryptionTab &&
        !m_txtPasswordConfirmation->hasFocus())
        m_txtPassword->setFocus();
}

bool BackupOptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus-in events are acted on; every event still goes on to QDialog::eventFilter.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_chkQuickMode) {
            m_helpTopic = HelpTopic::QuickMode;
        } else if (watched == m_chkFTVersioningOn) {
            m_helpTopic = HelpTopic::HistoryTypes;
        } else if (watched == m_txtFTVersioning) {
            m_helpTopic = HelpTopic::HistoryTypes;
            // setChecked emits no clicked signal, so the box's colour is set by hand next.
            m_chkFTVersioningOn->setChecked(true);
            setHistoryTypesActive(true);
        } else if (watched == m_txtLogPath) {
            // Focus on the log path applies the logging state again.
            arrangeLogging();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BackupOptionsDialog::showHelp()
{
    // Every topic other than HistoryTypes, the starting one included, opens the open-files page.
    openHelpPage(m_ctx, m_helpTopic == HelpTopic::HistoryTypes ? u"dateien_historisiert_sichern.htm"_s
                                                               : u"datensicherung_offener_dateien.htm"_s);
}

void BackupOptionsDialog::showHelpMenu(QWidget* control, const QPoint& position)
{
    // The control takes the focus first, so the event filter sets the help topic that the menu's
    // entry then opens.
    control->setFocus(Qt::MouseFocusReason);
    QMenu menu(this);
    QAction* help = menu.addAction(m_ctx.tr(u"Hilfe"_s));
    // exec answers null when the menu is dismissed, so the help opens only when the entry was
    // chosen.
    if (menu.exec(control->mapToGlobal(position)) == help)
        showHelp();
}

void BackupOptionsDialog::okClicked()
{
    // The first box gets the focus before the boxes are marked: the focus would take the mark away.
    const auto markPasswords = [this] {
        selectTab(EncryptionTab);
        m_txtPassword->setFocus();
        TextBoxFocusRule::markError(m_txtPassword);
        TextBoxFocusRule::markError(m_txtPasswordConfirmation);
    };
    // Under a demand both boxes must hold text; only the marks are shown, no message.
    if (m_passwordRequired && (m_txtPassword->text().isEmpty() || m_txtPasswordConfirmation->text().isEmpty())) {
        markPasswords();
        return;
    }
    // Checked without a demand too: any difference, one empty and one filled box included, is
    // refused with a message before anything is saved.
    if (m_txtPassword->text() != m_txtPasswordConfirmation->text()) {
        selectTab(EncryptionTab);
        MessageRequest message;
        message.text = m_ctx.tr(u"Das Passwort stimmt nicht mit der Passwort-Bestätigung überein."_s);
        message.buttons = vb::Critical;
        showMessage(m_ctx, message);
        markPasswords();
        return;
    }

    Settings& settings = m_ctx.settings;
    // All values are written inside saveSettings; when it answers false the dialog stays open and
    // nothing below runs.
    const bool saved = saveSettings(m_ctx, [&] {
        settings.setOn(Setting::QuickMode, m_chkQuickMode->isChecked());
        settings.setOn(Setting::NoInterruption, m_chkNoInterruption->isChecked());
        settings.setOn(Setting::BackupOpenFiles, m_chkBackupOpenFiles->isChecked());
        settings.setText(Setting::HistorizedTypes, m_txtFTVersioning->text());
        settings.setOn(Setting::HistorizedTypesOn, m_chkFTVersioningOn->isChecked());
        settings.setText(Setting::LogFolder, m_txtLogPath->text());
        settings.setOn(Setting::LoggingOn, m_chkLoggingOn->isChecked());
        settings.setOn(Setting::LoggingEachFile, m_chkLoggingEachFile->isChecked());
        settings.setOn(Setting::LogMail, m_chkLogFileEmail->isChecked());
        settings.setOn(Setting::LogMailAlways, m_optEmailAlways->isChecked());
        settings.setOn(Setting::LogPrint, m_chkLogFilePrint->isChecked());
        settings.setOn(Setting::LogPrintAlways, m_optPrintAlways->isChecked());
        // Only an edited password is stored, so an untouched dialog leaves the stored one as it
        // is.
        if (m_passwordEdited)
            EncryptionPassword::store(m_ctx.registry, m_txtPassword->text());
    });
    if (!saved)
        return;
    // Cleared because the shared dialog is kept after OK and would otherwise store the same
    // password at the next OK.
    m_passwordEdited = false;

    // A job that held its own value of a changed option follows the program-wide one from now on.
    Recordset& job = *m_ctx.job.table;
    // For each clicked option, followProgramSetting gets the job table, the job property and 1 or
    // 0 from the box; a true answer marks the job changed.
    const auto follow = [&](bool clicked, const QString& property, const QCheckBox* box) {
        if (clicked && OptionRules::followProgramSetting(job, property, box->isChecked() ? 1 : 0))
            m_ctx.job.changed = true;
    };
    // Example: quick mode clicked and now ticked passes NAP with 1.
    follow(m_quickModeClicked, u"NAP"_s, m_chkQuickMode);
    follow(m_mailClicked, u"LOGMAIL"_s, m_chkLogFileEmail);
    follow(m_printClicked, u"LOGPRINT"_s, m_chkLogFilePrint);
    // accept runs only after the settings were saved and the job was updated.
    accept();
}

void BackupOptionsDialog::showNotAvailable()
{
    MessageRequest message;
    message.text = m_ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s);
    message.buttons = vb::Information;
    showMessage(m_ctx, message);
}

void BackupOptionsDialog::cancelClicked()
{
    // Nothing is written; the shared dialog is then deleted by execKeepingConfirmed.
    reject();
}

void BackupOptionsDialog::unloadShared()
{
    // Deleting nullptr does nothing, so this is harmless without a shared dialog; a deletion turns
    // s_shared null by itself.
    delete s_shared.data();
    s_sharedContext = nullptr;
}

namespace {
// Shows a dialog modally; returns whether it is still there and was confirmed. A cancelled dialog is discarded.
bool execKeepingConfirmed(QPointer<BackupOptionsDialog> dialog)
{
    // If the dialog is destroyed while exec runs, the QPointer reads null and the result is
    // ignored.
    const int result = dialog->exec();
    if (!dialog)
        return false;
    if (result != QDialog::Accepted) {
        // A rejected dialog is deleted, so its unsaved edits are not shown next time; s_shared
        // then turns null and sharedInstance builds a new one.
        delete dialog.data();
        return false;
    }
    return true;
}
} // namespace

BackupOptionsDialog* BackupOptionsDialog::sharedInstance(AppContext& ctx, QWidget* owner)
{
    // A dialog built for another context is dropped, since it keeps a reference to that context.
    if (s_shared && s_sharedContext != &ctx)
        unloadShared();
    if (!s_shared) {
        s_shared = new BackupOptionsDialog(ctx, owner);
        s_sharedContext = &ctx;
    } else if (owner && s_shared->parentWidget() != owner) {
        // Passing the current flags keeps it a dialog window; setParent without them would make it
        // a child widget.
        s_shared->setParent(owner, s_shared->windowFlags());
    }
    return s_shared;
}

void BackupOptionsDialog::showOptions(AppContext& ctx, QWidget* owner)
{
    BackupOptionsDialog* dialog = sharedInstance(ctx, owner);
    // The history types are reloaded from the settings before each showing.
    dialog->showHistoryTypes();
    // The answer is not needed here: OK has already saved everything.
    execKeepingConfirmed(dialog);
}

void BackupOptionsDialog::showOptionPane(AppContext& ctx, QWidget* owner, const QString& tabKey, bool modal)
{
    if (modal) {
        // A modal pane lives on the stack for the length of exec; a modeless one deletes itself
        // once it has finished.
        BackupOptionsDialog dialog(ctx, owner);
        dialog.selectTab(tabKey);
        dialog.exec();
        return;
    }
    auto* dialog = new BackupOptionsDialog(ctx, owner);
    dialog->selectTab(tabKey);
    // Nobody reads a separate instance after it closed.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

int BackupOptionsDialog::askFilePassword(AppContext& ctx, QWidget* owner)
{
    BackupOptionsDialog* dialog = sharedInstance(ctx, owner);
    // The demand shows the red note and makes OK refuse empty boxes.
    dialog->setPasswordRequired(true);
    dialog->selectTab(EncryptionTab);
    if (execKeepingConfirmed(dialog)) {
        // The demand is switched off again so that the kept dialog opens normally next time.
        dialog->setPasswordRequired(false);
        const bool given =
            !dialog->m_txtPassword->text().isEmpty() && !dialog->m_txtPasswordConfirmation->text().isEmpty();
        // 1 when both boxes hold text, else 2.
        return given ? 1 : 2;
    }
    // A cancelled dialog was discarded; a new one would show the stored password in both boxes.
    return EncryptionPassword::read(ctx.registry).isEmpty() ? 2 : 1;
}
