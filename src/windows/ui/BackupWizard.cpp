/*
 * A six-page wizard that builds a backup job: items, destination kind, destination folder,
 * encryption and zip options, job name, and final actions. The job's items live in
 * m_ctx.job.table; the list view is rebuilt from it by refreshList, which also takes the first
 * item's destination into m_destination. next() moves forward only when the current page's check
 * passes (leaveFolderPage, leaveOptionsPage, saveJob), while back() steps back without checks or
 * undo. saveJob writes the chosen destination and flags to the items and saves the job file, and
 * finish then makes a desktop launcher, opens the schedule editor or starts a run through the
 * StartRun callback.
 */
#include "windows/ui/BackupWizard.h"

#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "engine/ShellLink.h"
#include "engine/ShowMessage.h"
#include "engine/ui/DriveLabelQuestionDialog.h"
#include "scheduler/AutoBackupChange.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/ui/ScheduleEditorDialog.h"
#include "store/EncryptionPassword.h"
#include "store/JobItems.h"
#include "store/ui/ChooseFolder.h"
#include "store/ui/HelpPage.h"
#include "store/ui/TranslateForm.h"
#include "util/SafeFileName.h"
#include "windows/ui/ItemEditing.h"
#include "windows/ui/ItemEditorDialog.h"
#include "windows/ui/JobOptionsDialog.h"
#include "windows/ui/MainListView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Names the widget and returns the same pointer, so creating, naming and storing a control fit in
// one expression.
template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}
} // namespace

// Construction order matters: the pages must exist before the buttons' layout, the Home/End
// shortcuts and ItemEditing use them, and m_back, m_next, m_list, m_name and m_doneExpert must all
// exist before refreshList calls arrangeControls.
BackupWizard::BackupWizard(AppContext& ctx, StartRun startRun, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx),
      m_startRun(std::move(startRun))
{
    setObjectName(u"backupWizard"_s);
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_title = named(new QLabel(this), u"lblTitel"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    // The title is 1.2 times the default size, e.g. 9 pt becomes 10.8 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    m_stack = new QStackedWidget(this);
    addPage(Page::Items, ctx.tr(u"Welche Daten sichern?"_s), buildItemsPage());
    addPage(Page::Destination, ctx.tr(u"Ziel der Sicherung auswählen"_s), buildDestinationPage());
    addPage(Page::Folder, ctx.tr(u"Ziel der Sicherung auswählen"_s), buildFolderPage());
    addPage(Page::Options, ctx.tr(u"Optionen festlegen"_s), buildOptionsPage());
    addPage(Page::Name, ctx.tr(u"Geben Sie dem Backup einen Namen"_s), buildNamePage());
    addPage(Page::Done, ctx.tr(u"Die Sicherung ist eingerichtet"_s), buildDonePage());

    m_back = named(new QPushButton(ctx.tr(u"<< &Zurück"_s), this), u"cmdZurueck"_s);
    m_next = named(new QPushButton(ctx.tr(u">> &Weiter"_s), this), u"cmdWeiter"_s);
    m_next->setDefault(true);
    m_cancel = named(new QPushButton(ctx.tr(u"&Abbrechen"_s), this), u"cmdAbbrechen"_s);
    // Only Next is default, so Enter anywhere in the wizard goes forward; Back and Cancel never
    // take the default role when they get focus.
    for (QPushButton* button : {m_back, m_cancel})
        button->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &BackupWizard::back);
    connect(m_next, &QPushButton::clicked, this, &BackupWizard::next);
    // Reject only closes the dialog; items added by addPath are already in the job table by then.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);

    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &BackupWizard::showHelp);
    // Home and End on the destination page choose the first and the last destination that can be chosen.
    QWidget* destinationPage = m_pages.value(int(Page::Destination));
    // Two shortcuts are made, Home when last is false and End when it is true; the context keeps
    // them to focus inside the destination page.
    for (const bool last : {false, true}) {
        auto* shortcut = new QShortcut(QKeySequence(last ? Qt::Key_End : Qt::Key_Home), destinationPage);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, last] {
            // The usable options are gathered at each key press; isVisibleTo(this) skips the
            // hidden stick option even while the page itself is shown. With options 3, 4 and 6
            // disabled and 5 hidden, Home picks option 1 and End option 2.
            QList<QRadioButton*> usable;
            for (QRadioButton* option : std::as_const(m_options))
                if (option->isVisibleTo(this) && option->isEnabled())
                    usable << option;
            QRadioButton* option = last ? usable.last() : usable.first();
            option->setChecked(true);
            option->setFocus();
        });
    }

    // The refresh callback ignores the id it is given and rebuilds the whole list from the job
    // table.
    m_itemEditing = std::make_unique<ItemEditing>(ctx, this, m_list, [this](qint32) { refreshList(); });
    m_itemEditing->setShowEditor([](ItemEditorDialog& editor) {
        editor.setDestinationShown(false); // the wizard gives every item its destination
        editor.exec();
    });
    validateAccessKeys(this);
    resize(600, 440);

    // The job file open at the start; saveJob compares the new path against it to tell an
    // overwrite or a rename from saving the same job again.
    m_oldJobPath = ctx.job.fileName;
    // refreshList fills m_destination from the first item, which showOpenedJob then puts in the
    // folder box.
    refreshList();
    showOpenedJob();
    // With no item destination, the folder box starts with the last folder leaveFolderPage stored.
    if (m_destination.isEmpty())
        m_folder->setText(ctx.settings.text(Setting::LastItemFolder));
    showPage(Page::Items);
    (m_list->topLevelItemCount() == 0 ? static_cast<QWidget*>(m_add) : m_next)->setFocus();
}

BackupWizard::~BackupWizard() = default;

void BackupWizard::showWizard(AppContext& ctx, QWidget* owner, StartRun startRun)
{
    // Modal and on the stack: the wizard is destroyed when exec returns, after any run started in
    // finish.
    BackupWizard wizard(ctx, std::move(startRun), owner);
    wizard.exec();
}

// Pages are found by their Page value in m_pages and m_titles, so the order of the stack does not
// matter to showPage; the object name carries the enum's number.
void BackupWizard::addPage(Page page, const QString& title, QWidget* content)
{
    content->setObjectName(u"fraStep"_s + QString::number(int(page)));
    m_pages.insert(int(page), content);
    m_titles.insert(int(page), title);
    m_stack->addWidget(content);
}

// Used for the options page and the done page; both buttons open the job options dialog and mark
// the job changed when it reports a change.
QPushButton* BackupWizard::expertButton(QWidget* page, const QString& name)
{
    auto* button = named(new QPushButton(m_ctx.tr(u"&Experten-Einstellungen..."_s), page), name);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this] {
        if (JobOptionsDialog::showFor(m_ctx, this))
            m_ctx.job.changed = true;
    });
    return button;
}

QWidget* BackupWizard::buildItemsPage()
{
    auto* page = new QWidget(this);
    auto* text =
        new QLabel(m_ctx.tr(u"Klicken Sie auf \"Hinzufügen\", um Ordner und Dateien der Sicherung anzufügen."_s), page);
    text->setWordWrap(true);
    m_list = named(new MainListView(page), u"lvwMain"_s);
    m_list->setHeaderHidden(true);
    // Column 1 holds the item's destination; only the source path is shown.
    m_list->setColumnHidden(1, true);
    m_list->setRootIsDecorated(false);
    // The Delete key does the same as the Remove button.
    connect(m_list, &MainListView::deleteKeyPressed, this, &BackupWizard::removeSelected);
    // Each dropped path goes through addPath and so through its length check.
    connect(m_list, &MainListView::pathsDropped, this, [this](const QStringList& paths) {
        for (const QString& path : paths)
            addPath(path);
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { m_itemEditing->edit(MainListView::itemId(item)); });

    m_add = named(new QPushButton(m_ctx.tr(u"&Hinzufügen"_s), page), u"cmdBackupHinzu"_s);
    m_remove = named(new QPushButton(m_ctx.tr(u"&Entfernen"_s), page), u"cmdDelete"_s);
    m_new = named(new QPushButton(m_ctx.tr(u"&Neu"_s), page), u"cmdNew"_s);
    auto* load = named(new QPushButton(m_ctx.tr(u"&Auftrag öffnen"_s), page), u"cmdLoadJob"_s);
    // Add pops up a menu instead of acting directly; its default action, the folder entry, is
    // shown emphasised.
    auto* menu = new QMenu(m_add);
    menu->setObjectName(u"mnuHinzufuegen"_s);
    QAction* folder = menu->addAction(m_ctx.tr(u"&Ordner..."_s), this, &BackupWizard::addFolder);
    folder->setObjectName(u"mnuOrdner"_s);
    menu->setDefaultAction(folder);
    menu->addAction(m_ctx.tr(u"&Datei..."_s), this, &BackupWizard::addFile)->setObjectName(u"mnuDatei"_s);
    QAction* mail = menu->addAction(m_ctx.tr(u"&Email und Internet Favoriten..."_s));
    mail->setObjectName(u"mnuEmail"_s);
    mail->setEnabled(false); // the data of mail programs and browsers come with a later version
    mail->setToolTip(m_ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s));
    menu->setToolTipsVisible(true);
    connect(m_add, &QPushButton::clicked, this,
            [this, menu] { menu->popup(m_add->mapToGlobal(QPoint(m_add->width() / 2, m_add->height()))); });
    connect(m_remove, &QPushButton::clicked, this, &BackupWizard::removeSelected);
    connect(m_new, &QPushButton::clicked, this, &BackupWizard::newJob);
    connect(load, &QPushButton::clicked, this, &BackupWizard::openJob);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_add, m_remove, m_new, load}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(text);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    return page;
}

QWidget* BackupWizard::buildDestinationPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(m_ctx.tr(u"Wählen Sie aus, wohin Sie die Daten sichern möchten:"_s), page));
    const struct {
        QString caption;
        QString unavailable; // the reason the option cannot be chosen yet
    } options[] = {
        {m_ctx.tr(u"Lokal (z.B. auf externe Festplatte)"_s), {}},
        {m_ctx.tr(u"Ins Netzwerk (Zielpfad in der Form \\\\Servername\\Freigabename)"_s), {}},
        {m_ctx.tr(u"Auf einen entfernten FTP-Server über das Internet"_s),
         m_ctx.tr(u"Sicherungen auf den FTP-Server sind in dieser Version noch nicht verfügbar."_s)},
        {m_ctx.tr(u"Auf CD/DVD"_s), m_ctx.tr(u"Sicherungen auf CD/DVD sind in dieser Version noch nicht verfügbar."_s)},
        {m_ctx.tr(u"Auf den USB-Stick"_s), {}},
        {m_ctx.tr(u"Auf &Tape"_s), m_ctx.tr(u"Sicherungen auf Band sind in dieser Version noch nicht verfügbar."_s)},
    };
    // The count 6 matches the entries of options; each button is named optWohin1 to optWohin6, and
    // that number is also its WizardDestination value.
    for (int n = 0; n < 6; ++n) {
        auto* option = named(new QRadioButton(options[n].caption, page), u"optWohin"_s + QString::number(n + 1));
        // An option with a reason is greyed and shows the reason as its tooltip.
        if (!options[n].unavailable.isEmpty()) {
            option->setEnabled(false);
            option->setToolTip(options[n].unavailable);
        }
        // The filter turns a double click on an enabled option into choosing it and moving on.
        option->installEventFilter(this);
        layout->addWidget(option);
        m_options << option;
    }
    destinationOption(WizardDestination::UsbStick)->hide(); // the program does not run from a stick here
    layout->addStretch();
    return page;
}

QWidget* BackupWizard::buildFolderPage()
{
    auto* page = new QWidget(this);
    auto* label = new QLabel(m_ctx.tr(u"&Zielpfad:"_s), page);
    m_folder = named(new QLineEdit(page), u"txtStep4Zielverzeichnis"_s);
    label->setBuddy(m_folder);
    // The filter selects the whole text whenever the box gets focus.
    m_folder->installEventFilter(this);
    m_chooseFolder = named(new QPushButton(m_ctx.tr(u"&Auswählen..."_s), page), u"cmdAuswaehlen"_s);
    m_chooseFolder->setAutoDefault(false);
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] {
        const QString folder = chooseFolder(m_ctx, this, m_ctx.tr(u"Ordner:"_s), m_folder->text());
        // An empty result, e.g. a cancelled choice, keeps the typed folder.
        if (!folder.isEmpty())
            m_folder->setText(folder);
    });
    auto* more = new QLabel(m_ctx.tr(u"An mehr interessiert?"_s), page);
    // The translated text is escaped so its characters cannot form markup; the link target is
    // never read, any activation just opens the help.
    auto* link = named(
        new QLabel(u"<a href=\"help\">"_s +
                       m_ctx.tr(u"Lesen Sie etwas über Generationen-Datensicherung (F1)"_s).toHtmlEscaped() + u"</a>"_s,
                   page),
        u"lblGenerationenHilfe"_s);
    connect(link, &QLabel::linkActivated, this, &BackupWizard::showHelp);
    m_generations =
        named(new QCheckBox(m_ctx.tr(u"&Generationen-Datensicherung einschalten"_s), page), u"chkGenerationBackup"_s);
    // Each click, ticking or unticking, strips the generation part from the shown folder;
    // leaveFolderPage adds it back only when the box is ticked.
    connect(m_generations, &QCheckBox::clicked, this,
            [this] { m_folder->setText(BackupWizardRules::withoutGenerationBackup(m_folder->text())); });

    auto* row = new QHBoxLayout;
    row->addWidget(m_folder, 1);
    row->addWidget(m_chooseFolder);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addSpacing(24);
    layout->addWidget(more);
    layout->addWidget(link);
    layout->addWidget(m_generations);
    layout->addStretch();
    return page;
}

QWidget* BackupWizard::buildOptionsPage()
{
    auto* page = new QWidget(this);
    m_encrypt = named(new QCheckBox(m_ctx.tr(u"Dateien &verschlüsseln"_s), page), u"chkEncryptFiles"_s);
    m_zip = named(new QCheckBox(m_ctx.tr(u"Dateien &zippen"_s), page), u"chkZipFiles"_s);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_encrypt);
    layout->addWidget(m_zip);
    layout->addStretch();
    layout->addWidget(expertButton(page, u"cmdExpert"_s), 0, Qt::AlignLeft);
    return page;
}

QWidget* BackupWizard::buildNamePage()
{
    auto* page = new QWidget(this);
    m_name = named(new QLineEdit(page), u"txtBackupName"_s);
    m_name->installEventFilter(this);
    // textEdited fires only for the user's typing, not for setText, so a name filled in by
    // showOpenedJob leaves m_nameChanged false and saveJob asks no rename question.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        m_nameChanged = true;
        arrangeControls();
    });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_name);
    layout->addStretch();
    return page;
}

QWidget* BackupWizard::buildDonePage()
{
    auto* page = new QWidget(this);
    m_startNow = named(new QCheckBox(m_ctx.tr(u"&Backup gleich jetzt durchführen"_s), page), u"chkStartBackupNow"_s);
    m_desktopIcon =
        named(new QCheckBox(m_ctx.tr(u"&Symbol auf dem Desktop erstellen"_s), page), u"chkCreateDesktopIcon"_s);
    m_autoBackup =
        named(new QCheckBox(m_ctx.tr(u"&Automatische Datensicherung einrichten"_s), page), u"chkSetupAutoBackup"_s);
    // An automatic backup is set up instead of a run now.
    connect(m_autoBackup, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked)
            m_startNow->setChecked(false);
        m_startNow->setEnabled(!ticked);
    });
    m_doneExpert = expertButton(page, u"cmdExpert2"_s);
    auto* layout = new QVBoxLayout(page);
    for (QCheckBox* box : {m_startNow, m_desktopIcon, m_autoBackup})
        layout->addWidget(box);
    layout->addStretch();
    layout->addWidget(m_doneExpert, 0, Qt::AlignLeft);
    return page;
}

QRadioButton* BackupWizard::destinationOption(WizardDestination kind) const
{
    // WizardDestination values count from 1, matching chosenDestination, so value k is the button
    // at index k - 1.
    return m_options.at(int(kind) - 1);
}

WizardDestination BackupWizard::chosenDestination() const
{
    // The first checked option wins; with none checked the result is Local.
    for (int n = 0; n < m_options.size(); ++n)
        if (m_options[n]->isChecked())
            return WizardDestination(n + 1);
    return WizardDestination::Local;
}

void BackupWizard::showPage(Page page)
{
    m_page = page;
    m_stack->setCurrentWidget(m_pages.value(int(page)));
    m_title->setText(m_titles.value(int(page)));
    const QString nextCaption = page == Page::Done ? m_ctx.tr(u"&Fertigstellen"_s) : m_ctx.tr(u">> &Weiter"_s);
    // Captions are compared without their ampersands, so the button text changes only when
    // switching between Next and Finish.
    if (m_next->text().remove(u'&') != QString(nextCaption).remove(u'&')) {
        m_next->setText(nextCaption);
        checkAccessKey(this, m_next); // the other caption may take a letter another control has
    }
    arrangeControls();
    // The items page keeps focus on Next.
    QWidget* focus = m_next;
    switch (page) {
    case Page::Destination:
        focus = destinationOption(chosenDestination());
        break;
    case Page::Folder:
        focus = m_folder;
        break;
    case Page::Options:
        focus = m_encrypt;
        break;
    case Page::Name:
        focus = m_name;
        break;
    case Page::Done:
        focus = m_startNow;
        break;
    case Page::Items:
        break;
    }
    focus->setFocus();
}

void BackupWizard::arrangeControls()
{
    // Forward needs at least one item on the items page and a name that is not blank after
    // trimming on the name page; every other page may always go on.
    const bool hasItems = m_list->topLevelItemCount() > 0;
    m_back->setEnabled(m_page != Page::Items);
    m_remove->setEnabled(hasItems);
    m_new->setEnabled(hasItems);
    if (m_page == Page::Items)
        m_next->setEnabled(hasItems);
    else if (m_page == Page::Name)
        m_next->setEnabled(!m_name->text().trimmed().isEmpty());
    else
        m_next->setEnabled(true);
    m_doneExpert->setVisible(chosenDestination() == WizardDestination::Ftp);
    // On the name page the window title follows every edit of the name.
    if (m_page == Page::Name)
        updateCaption();
}

void BackupWizard::updateCaption()
{
    const QString name = m_name->text().trimmed();
    const QString caption = m_ctx.tr(u"Datensicherung einrichten"_s);
    // E.g. the name " Fotos " gives the translated caption followed by " - Fotos"; a blank name
    // leaves the caption alone.
    setWindowTitle(name.isEmpty() ? caption : caption + u" - "_s + name);
}

void BackupWizard::next()
{
    switch (m_page) {
    case Page::Items: {
        // The kind of the first item's destination is preselected; if that option is disabled,
        // Local is checked instead.
        QRadioButton* preselected = destinationOption(BackupWizardRules::destinationKind(m_destination));
        (preselected->isEnabled() ? preselected : destinationOption(WizardDestination::Local))->setChecked(true);
        return showPage(Page::Destination);
    }
    case Page::Destination:
        // The destinations that can be chosen (local disks and mounted network shares) are folders.
        if (BackupWizardRules::destinationKind(m_folder->text()) != WizardDestination::Local)
            m_folder->clear();
        return showPage(Page::Folder);
    case Page::Folder:
        // Each later page is shown only when the check for leaving the current one passes,
        // otherwise the wizard stays put.
        if (leaveFolderPage())
            showPage(Page::Options);
        return;
    case Page::Options:
        if (leaveOptionsPage())
            showPage(Page::Name);
        return;
    case Page::Name:
        if (saveJob())
            showPage(Page::Done);
        return;
    case Page::Done:
        return finish();
    }
}

void BackupWizard::back()
{
    // Going back neither validates nor undoes anything done on the page being left.
    switch (m_page) {
    case Page::Items:
        return;
    case Page::Destination:
        return showPage(Page::Items);
    case Page::Folder:
        return showPage(Page::Destination);
    case Page::Options:
        return showPage(Page::Folder);
    case Page::Name:
        return showPage(Page::Options);
    case Page::Done:
        return showPage(Page::Name);
    }
}

bool BackupWizard::leaveFolderPage()
{
    QString folder = m_folder->text().trimmed();
    // The generation form of the folder is what gets checked, remembered and used as destination.
    if (m_generations->isChecked())
        folder = BackupWizardRules::withGenerationBackup(folder);
    if (const QString problem = BackupWizardRules::destinationProblem(m_ctx, *m_ctx.job.table, folder);
        !problem.isEmpty()) {
        showMessage(m_ctx, {.text = problem, .buttons = vb::Exclamation});
        m_folder->setFocus();
        return false;
    }
    // The option boxes are preset from the items each time this page is left, so coming back here
    // replaces choices made earlier on the options page.
    m_encrypt->setChecked(BackupWizardRules::anyItemEncrypted(*m_ctx.job.table));
    m_zip->setChecked(BackupWizardRules::anyItemZipped(*m_ctx.job.table));
    // The setting keeps the folder as typed, before any drive label is added below.
    m_ctx.settings.setText(Setting::LastItemFolder, folder);
    // A disk or stick may be followed by its label wherever it is mounted next time.
    folder = DriveLabelQuestionDialog::destinationFor(m_ctx, this, folder);
    m_folder->setText(folder);
    // saveJob writes this destination to the items.
    m_destination = folder;
    return true;
}

bool BackupWizard::leaveOptionsPage()
{
    // Passes at once when nothing is encrypted or a password is already stored.
    if (!m_encrypt->isChecked() || !EncryptionPassword::read(m_ctx.registry).isEmpty())
        return true;
    // Encrypted copies need the program's password: asked for now, not at the first run.
    return m_ctx.ui.askEncryptionPassword() != 2 && !EncryptionPassword::read(m_ctx.registry).isEmpty();
}

bool BackupWizard::saveJob()
{
    const QString name = m_name->text();
    if (const QString problem = BackupWizardRules::jobNameProblem(m_ctx, name); !problem.isEmpty()) {
        showMessage(m_ctx, {.text = problem, .buttons = vb::Exclamation});
        return false;
    }
    // The job folder is created if missing before the file path is built inside it.
    const QString jobFolder = defaultJobFolder(m_ctx);
    QDir().mkpath(jobFolder);
    const QString newPath = BackupWizardRules::jobFilePath(jobFolder, name);
    // Another job of that name is replaced only when the user agrees, whether the name was typed or came with
    // a job opened elsewhere.
    if (newPath != m_oldJobPath && QFileInfo::exists(newPath)) {
        const int answer = showMessage(
            m_ctx, {.text = m_ctx.tr(u"Ein Backup-Auftrag mit diesem Namen existiert bereits! Überschreiben?"_s),
                    .buttons = vb::YesNo | vb::Exclamation});
        if (answer != vb::Yes)
            return false;
    }
    bool rename = false;
    // The rename question comes only for a typed name that differs from an opened job's path; No
    // keeps the old job and saves a new one.
    if (m_nameChanged && !m_oldJobPath.isEmpty() && newPath != m_oldJobPath) {
        rename =
            showMessage(
                m_ctx,
                {.text = m_ctx.tr(
                     u"Möchten Sie den bestehenden Auftrag umbenennen? Drücken Sie Nein, um einen neuen Auftrag anzulegen."_s),
                 .buttons = vb::YesNo | vb::Question}) == vb::Yes;
    }
    BackupWizardRules::applyToItems(*m_ctx.job.table, m_destination, m_encrypt->isChecked(), m_zip->isChecked());
    m_ctx.job.changed = true;
    // When saving fails the items already carry the new settings and the job stays marked changed.
    if (!saveBackupSet(m_ctx, newPath))
        return false;
    // The old job goes only once the new file is complete.
    if (rename)
        renameJob(m_ctx, m_oldJobPath, newPath);
    // After a save the new path counts as the open job, so going back and pressing Next again with
    // the same name asks no overwrite or rename question.
    m_newJobPath = newPath;
    m_oldJobPath = newPath;
    m_nameChanged = false;
    return true;
}

void BackupWizard::finish()
{
    // The launcher is made first, whichever of the later branches is taken.
    if (m_desktopIcon->isChecked())
        createDesktopLauncher();
    if (m_autoBackup->isChecked()) {
        setupAutoBackup();
        // With a schedule no run starts here; Start now is unticked and disabled in that case
        // anyway.
        return accept();
    }
    // The dialog is hidden before the run starts, and the run gets the saved job's path.
    accept();
    if (m_startNow->isChecked() && m_startRun)
        m_startRun(m_newJobPath);
}

void BackupWizard::createDesktopLauncher()
{
    // The launcher starts this program with "/start" and the job file, under the job's title;
    // failure only shows a message.
    if (!createShortcut(m_ctx, QString(), QCoreApplication::applicationFilePath(), titleOfJob(m_newJobPath),
                        {u"/start"_s, m_newJobPath}, ShortcutLocation::Desktop))
        showMessage(m_ctx,
                    {.text = m_ctx.tr(u"Die Verknüpfung konnte aus unbekannten Gründen nicht erstellt werden."_s),
                     .buttons = vb::Critical});
}

void BackupWizard::setupAutoBackup()
{
    if (!readAutoBackupsForEdit(m_ctx))
        return;
    // id stays 0 when no schedule names the new job file; the loop stops at the first match.
    qint64 id = 0;
    for (auto row = m_ctx.autoBackups->clone(); !row->eof() && id == 0; row->moveNext())
        if (row->field(AutoBackupColumn::File).toString() == m_newJobPath)
            id = row->field(AutoBackupColumn::Id).toLongLong();
    ScheduleEditorDialog editor(m_ctx, id, this);
    editor.exec();
}

bool BackupWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click on an enabled option checks it and moves on, and the event is consumed;
        // disabled options fall through.
        if (auto* option = qobject_cast<QRadioButton*>(watched); option && option->isEnabled()) {
            option->setChecked(true);
            next();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BackupWizard::refreshList(int selectRow)
{
    // Without a requested row the current row is kept; no current item gives -1, which max turns
    // into row 0.
    const int keep = selectRow >= 0 ? selectRow : std::max(0, m_list->indexOfTopLevelItem(m_list->currentItem()));
    m_list->clear();
    for (const JobItem& item : JobItems::readItems(*m_ctx.job.table)) {
        // Only the first item sets m_destination; an empty table leaves its previous value.
        if (m_list->topLevelItemCount() == 0)
            m_destination = item.backupTo;
        auto* row = new QTreeWidgetItem(m_list, {item.backupFrom, item.backupTo});
        row->setData(0, Qt::UserRole, item.idBackup);
        row->setCheckState(0, item.checked ? Qt::Checked : Qt::Unchecked);
        row->setToolTip(0, item.backupFrom);
    }
    QTreeWidgetItem* current = m_list->topLevelItem(keep);
    // A row past the end falls back to the first row, e.g. after removing the last of three rows,
    // refreshList(2) finds no row 2 and selects row 0.
    m_list->setCurrentItem(current ? current : m_list->topLevelItem(0));
    arrangeControls();
}

void BackupWizard::addFolder()
{
    const QString folder = chooseFolder(
        m_ctx, this, m_ctx.tr(u"Wählen Sie den Ordner aus, den Sie der Sicherung hinzufügen möchten:"_s), m_lastFolder);
    // A cancelled choice adds nothing and keeps m_lastFolder as the next starting point.
    if (folder.isEmpty())
        return;
    addPath(folder);
    m_lastFolder = folder;
}

void BackupWizard::addFile()
{
    FileDialogRequest request;
    request.filter = u"*.*|*"_s;
    // An empty result from a cancelled file dialog is ignored by addPath.
    addPath(m_ctx.ui.openFileDialog(request));
}

void BackupWizard::addPath(const QString& path)
{
    if (path.isEmpty())
        return;
    // The length is checked against the item table's path field width; a too long path is refused
    // with a message showing the limit and the path.
    if (!JobItems::fitsField(path, JobItems::PathFieldWidth)) {
        showMessage(m_ctx, {.text = m_ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                             {QString::number(JobItems::PathFieldWidth), path}),
                            .buttons = vb::Critical});
        return;
    }
    BackupWizardRules::addSourceItem(*m_ctx.job.table, path, m_ctx.settings.text(Setting::LastItemFolder));
    m_ctx.job.changed = true;
    // The row number asked for is the count before adding, the new item's row when items are read
    // in the order they were added.
    refreshList(m_list->topLevelItemCount());
}

void BackupWizard::removeSelected()
{
    QTreeWidgetItem* current = m_list->currentItem();
    if (!current)
        return;
    const int row = m_list->indexOfTopLevelItem(current);
    JobItems::removeItem(*m_ctx.job.table, MainListView::itemId(current));
    m_ctx.job.changed = true;
    refreshList(row);
    // Removing the last item starts a new job, clearing the name and the opened path.
    if (m_list->topLevelItemCount() == 0)
        newJob();
    m_list->scrollToItem(m_list->currentItem());
    m_list->setFocus();
}

void BackupWizard::newJob()
{
    // If the new job cannot be set up, the list, name and opened path stay as they were.
    if (!loadBackupSet(m_ctx, QString(), true, false, QString()))
        return;
    m_oldJobPath.clear();
    m_name->clear();
    m_nameChanged = false;
    refreshList(0);
    m_add->setFocus();
    updateCaption();
}

void BackupWizard::openJob()
{
    const Recordset* before = m_ctx.job.table.get();
    // A job that failed to open leaves a new empty one in its place; only a cancelled choice keeps the job.
    if (!loadBackupSet(m_ctx, QString(), false, false, defaultJobFolder(m_ctx)) && m_ctx.job.table.get() == before)
        return;
    // The file name of whatever job is now loaded, possibly the empty one that replaced a failed
    // open, becomes the path saveJob compares against.
    m_oldJobPath = m_ctx.job.fileName;
    refreshList(0);
    showOpenedJob();
}

void BackupWizard::showOpenedJob()
{
    // The name comes from the job file's title; with no job file the box is cleared.
    m_name->setText(m_oldJobPath.isEmpty() ? QString() : SafeFileName::toText(titleOfJob(m_oldJobPath)));
    m_nameChanged = false;
    // The folder box is replaced only when an item has a destination, so a folder already typed
    // survives opening a job without one.
    if (!m_destination.isEmpty())
        m_folder->setText(m_destination);
    updateCaption();
}

void BackupWizard::showHelp()
{
    // On the folder page F1 and the link open the generations help; every other page opens the
    // wizard's help.
    openHelpPage(m_ctx, m_page == Page::Folder ? u"qshelp_generationen_backup.htm"_s : u"qshelp_backupassistent.htm"_s);
}
