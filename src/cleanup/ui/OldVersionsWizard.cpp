/*
 * Runs a four-page wizard in a stacked widget: folder, which versions go, a confirmation page with
 * the planned list, and a done page. next() decides by m_page what happens: checkFolder only tests
 * that the folder opens as a CleanupPlace, makePlan builds m_plan with planPrune and fills the
 * confirmation page, and executeWork opens the place again and runs removePlanned with callbacks
 * that count, advance the progress bar and emit copyDeleted. arrangeControls is the one place that
 * enables buttons from m_page, m_working and the current choices, so every page change and every
 * input change calls it. A cancel during the removal only sets m_cancel, which the removal's goOn
 * callback returns, and executeWork closes the dialog once the removal has returned.
 */
#include "cleanup/ui/OldVersionsWizard.h"

#include "cleanup/CleanupPlace.h"
#include "engine/AppContext.h"
#include "engine/RemoteBackupPath.h"
#include "store/Setting.h"
#include "store/ui/ChooseFolder.h"
#include "store/ui/HelpPage.h"
#include "store/ui/TranslateForm.h"
#include "util/EventYield.h"
#include "util/QvError.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Upper bound of the spin box for the keep-newest rule; its lower bound is 1, so that rule never
// keeps zero versions.
constexpr int MaxKeptVersions = 9999;

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Returns the same pointer, so a widget can be created and given its object name in one
// expression.
template <typename Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// The age choices in the order they are offered ("1 Tag" ... "12 Monate").
QStringList ageKeys()
{
    // Each key must be accepted by AgeLimit::fromKey, because buildChoicePage and chosenRule
    // dereference its result without a check; the list holds 5 + 12 = 17 keys.
    QStringList keys{u"d1"_s, u"d2"_s, u"d3"_s, u"w1"_s, u"w2"_s};
    for (int months = 1; months <= 12; ++months)
        keys << u"m"_s + QString::number(months);
    return keys;
}

QString unitWord(AppContext& ctx, const AgeLimit& age)
{
    // Only a count of exactly 1 takes the singular word; any other count takes the plural.
    const bool one = age.count == 1;
    switch (age.unit) {
    case AgeLimit::Unit::Days:
        return one ? ctx.tr(u"Tag"_s) : ctx.tr(u"Tage"_s);
    case AgeLimit::Unit::Weeks:
        return one ? ctx.tr(u"Woche"_s) : ctx.tr(u"Wochen"_s);
    case AgeLimit::Unit::Months:
        return one ? ctx.tr(u"Monat"_s) : ctx.tr(u"Monate"_s);
    }
    // Reached only for a unit value outside the three cases, which then gets an empty word.
    return {};
}
} // namespace

OldVersionsWizard::OldVersionsWizard(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"oldVersionsWizard"_s);
    setWindowTitle(ctx.tr(u"Historisierte Dateien entfernen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_title = named(new QLabel(this), u"lblTitel"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    // The title is the dialog font in bold at 1.2 times its point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_title->setFont(bold);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(buildFolderPage());
    m_stack->addWidget(buildChoicePage());
    m_stack->addWidget(buildConfirmPage());
    // The pages must be added in the order of the Page values, because showPage shows stack index
    // int(page) - 1.
    m_stack->addWidget(buildDonePage());

    m_back = named(new QPushButton(ctx.tr(u"<< &Zurück"_s), this), u"cmdZurueck"_s);
    m_next = named(new QPushButton(ctx.tr(u">> &Weiter"_s), this), u"cmdWeiter"_s);
    m_next->setDefault(true);
    m_cancelButton = named(new QPushButton(ctx.tr(u"&Abbrechen"_s), this), u"cmdAbbrechen"_s);
    for (QPushButton* button : {m_back, m_cancelButton})
        button->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &OldVersionsWizard::back);
    connect(m_next, &QPushButton::clicked, this, &OldVersionsWizard::next);
    // Cancel goes through the overridden reject, so during the removal it asks before anything
    // stops.
    connect(m_cancelButton, &QPushButton::clicked, this, &OldVersionsWizard::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);

    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { openHelpPage(m_ctx, u"qshelp_cleaner.htm#removehistory"_s); });
    resize(560, 440);
    // Called last, once every page and button exists, because showPage ends in arrangeControls,
    // which uses all of them.
    showPage(Page::Folder);
    validateAccessKeys(this); // the translated captions may share a letter
}

bool OldVersionsWizard::run(AppContext& ctx, QWidget* parent)
{
    OldVersionsWizard wizard(ctx, parent);
    wizard.exec();
    // The wizard lives on the stack and is gone when run returns; the answer is false after a
    // cancel or an error, since only a finished removal sets m_completed.
    return wizard.completed();
}

QWidget* OldVersionsWizard::buildFolderPage()
{
    auto* page = named(new QWidget(this), u"fraStep1"_s);
    m_folder = named(new QLineEdit(page), u"txtOrdner"_s);
    auto* folders = new QFileSystemModel(m_folder);
    // The model lists folders only, and the empty root path lets the completer offer folders of
    // the whole file system.
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders->setRootPath(QString());
    m_folder->setCompleter(new QCompleter(folders, m_folder));
    const QString last = m_ctx.settings.text(Setting::LastItemFolder);
    m_folder->setText(isRemoteBackupPath(last) ? QString() : last); // this wizard works on local folders only
    connect(m_folder, &QLineEdit::textChanged, this, &OldVersionsWizard::arrangeControls);
    auto* choose = named(new QPushButton(u"..."_s, page), u"cmdOrdner"_s);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString folder = chooseFolder(m_ctx, this, m_ctx.tr(u"Ordner:"_s), m_folder->text());
        // An empty answer from the chooser leaves the typed folder as it was.
        if (!folder.isEmpty())
            m_folder->setText(folder);
    });
    m_subfolders = named(new QCheckBox(m_ctx.tr(u"Inklusive &Unterverzeichnisse"_s), page), u"chkUnterverzeichnisse"_s);
    m_subfolders->setChecked(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_folder, 1);
    row->addWidget(choose);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Dieser Assistent ermöglicht es Ihnen, ältere, historisierte Versionen "
                                            u"in einem mit %Productname% gesicherten Ordner zu entfernen."_s),
                                   page));
    layout->addWidget(wrappedLabel(
        m_ctx.tr(u"Wählen Sie hier den Ordner aus, dessen Dateigeschichte Sie kürzen oder löschen möchten:"_s), page));
    layout->addLayout(row);
    layout->addWidget(m_subfolders);
    layout->addStretch();
    return page;
}

QWidget* OldVersionsWizard::buildChoicePage()
{
    auto* page = named(new QWidget(this), u"fraStep2"_s);
    m_optAll = named(new QRadioButton(m_ctx.tr(u"&Komplette Dateigeschichte entfernen"_s), page), u"optAlle"_s);
    m_optAge = named(new QRadioButton(m_ctx.tr(u"&Versionen löschen, die älter sind als:"_s), page), u"optAlter"_s);
    m_optKeep = named(new QRadioButton(m_ctx.tr(u"Nur die &neuesten Versionen jeder Datei behalten:"_s), page),
                      u"optBehalten"_s);
    // The whole history is preselected, so Next on the choice page is enabled at once.
    m_optAll->setChecked(true);
    m_age = named(new QComboBox(page), u"cboAlter"_s);
    for (const QString& key : ageKeys()) {
        const AgeLimit age = *AgeLimit::fromKey(key);
        m_age->addItem(QString::number(age.count) + u' ' + unitWord(m_ctx, age), key);
    }
    // No age is preselected; while the age option is chosen with nothing picked, arrangeControls
    // keeps Next disabled.
    m_age->setCurrentIndex(-1);
    // These filters let a click on or the focus in the age box or the count box choose its option;
    // see eventFilter.
    m_age->installEventFilter(this);
    m_keep = named(new QSpinBox(page), u"spnBehalten"_s);
    m_keep->setRange(1, MaxKeptVersions);
    m_keep->installEventFilter(this);
    for (QRadioButton* option : {m_optAll, m_optAge, m_optKeep})
        connect(option, &QRadioButton::toggled, this, &OldVersionsWizard::arrangeControls);
    connect(m_age, &QComboBox::currentIndexChanged, this, &OldVersionsWizard::arrangeControls);

    auto* ageRow = new QHBoxLayout;
    ageRow->addWidget(m_optAge);
    ageRow->addWidget(m_age);
    ageRow->addStretch();
    auto* keepRow = new QHBoxLayout;
    keepRow->addWidget(m_optKeep);
    keepRow->addWidget(m_keep);
    keepRow->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Wählen Sie hier aus, welche Versionen Sie entfernen möchten. Sie können "
                                            u"die komplette Dateigeschichte entfernen, oder nur Versionen, die ein "
                                            u"bestimmtes Alter erreicht haben."_s),
                                   page));
    layout->addWidget(new QLabel(m_ctx.tr(u"Welche Versionen möchten Sie entfernen?"_s), page));
    layout->addWidget(m_optAll);
    layout->addLayout(ageRow);
    layout->addLayout(keepRow);
    layout->addStretch();
    return page;
}

QWidget* OldVersionsWizard::buildConfirmPage()
{
    auto* page = named(new QWidget(this), u"fraStep3"_s);
    m_folderSummary = named(new QLabel(page), u"lblVerzeichnis"_s);
    m_ruleSummary = named(new QLabel(page), u"lblVersionen"_s);
    m_subfolderSummary = named(new QLabel(page), u"lblUnterverzeichnisse"_s);
    m_listTitle = named(new QLabel(page), u"lblListe"_s);
    m_list = named(new QListWidget(page), u"lstDateien"_s);
    m_confirm = named(
        new QCheckBox(m_ctx.tr(u"&Diese Informationen sind korrekt, ich möchte den Vorgang nun starten."_s), page),
        u"chkBestaetigung"_s);
    connect(m_confirm, &QCheckBox::toggled, this, &OldVersionsWizard::arrangeControls);
    m_workingLabel = named(new QLabel(m_ctx.tr(u"Verarbeitung läuft..."_s), page), u"lblVerarbeitung"_s);
    m_progress = named(new QProgressBar(page), u"prgFortschritt"_s);
    m_workingLabel->hide();
    m_progress->hide();
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(m_ctx.tr(u"Verzeichnis:"_s), page));
    folderRow->addWidget(m_folderSummary, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Sind Sie sicher, dass Sie den Vorgang fortsetzen möchten? Die "
                                            u"ausgewählten Versionen im Verzeichnis werden gelöscht und sind danach "
                                            u"nicht mehr verfügbar."_s),
                                   page));
    layout->addLayout(folderRow);
    layout->addWidget(m_ruleSummary);
    layout->addWidget(m_subfolderSummary);
    layout->addWidget(m_listTitle);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_confirm);
    layout->addWidget(m_workingLabel);
    layout->addWidget(m_progress);
    return page;
}

QWidget* OldVersionsWizard::buildDonePage()
{
    auto* page = named(new QWidget(this), u"fraStep4"_s);
    m_count = named(new QLabel(page), u"lblAnzahl"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(m_ctx.tr(u"Anzahl gelöschter Dateien:"_s), page));
    row->addWidget(m_count, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(m_ctx.tr(u"Die Arbeit ist abgeschlossen. Klicken Sie auf \"Fertigstellen\", um das "
                                            u"Fenster zu schliessen."_s),
                                   page));
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

void OldVersionsWizard::showPage(Page page)
{
    // Indexed by int(page) - 1, the same as the stack, so the order must follow the Page values.
    const QString titles[] = {m_ctx.tr(u"Historisierte Dateien entfernen"_s), m_ctx.tr(u"Auswahl der Dateien"_s),
                              m_ctx.tr(u"Abschluss"_s), m_ctx.tr(u"Fertiggestellt"_s)};
    m_page = page;
    m_stack->setCurrentIndex(int(page) - 1);
    m_title->setText(titles[int(page) - 1]);
    // The confirmation and done pages both show "Fertigstellen" on the Next button.
    m_next->setText(page == Page::Confirm || page == Page::Done ? m_ctx.tr(u"&Fertigstellen"_s)
                                                                : m_ctx.tr(u">> &Weiter"_s));
    arrangeControls();
}

void OldVersionsWizard::arrangeControls()
{
    // Returns while the buttons are not built yet, since the pages are built and connected before
    // them.
    if (!m_next)
        return;
    // Back is off on the first and last page and for as long as the removal runs.
    m_back->setEnabled(m_page != Page::Folder && m_page != Page::Done && !m_working);
    // On the done page Cancel is off, since the work is already finished there.
    m_cancelButton->setEnabled(m_page != Page::Done);
    // The age box looks like a field to fill in only while its option is chosen.
    QPalette palette = m_age->palette();
    // The default palette's Base colour marks the box as a field; the Button colour makes it look
    // inactive.
    palette.setColor(QPalette::Base,
                     m_optAge->isChecked() ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    m_age->setPalette(palette);
    switch (m_page) {
    case Page::Folder:
        m_next->setEnabled(!m_folder->text().isEmpty());
        break;
    case Page::Choice:
        // For example, with the age option chosen and the combo box still at index -1, Next stays
        // disabled.
        m_next->setEnabled(!m_optAge->isChecked() || m_age->currentIndex() >= 0);
        break;
    case Page::Confirm:
        // The safety box cannot be unticked while the removal runs, and Next needs it ticked.
        m_next->setEnabled(m_confirm->isChecked() && !m_working);
        m_confirm->setEnabled(!m_working);
        break;
    case Page::Done:
        m_next->setEnabled(true);
        break;
    }
}

void OldVersionsWizard::next()
{
    // Each step moves on only when its check succeeds; after a failure the page stays as it is,
    // with the message already shown.
    switch (m_page) {
    case Page::Folder:
        if (checkFolder())
            showPage(Page::Choice);
        return;
    case Page::Choice:
        if (makePlan())
            showPage(Page::Confirm);
        return;
    case Page::Confirm:
        executeWork();
        return;
    case Page::Done:
        accept();
        return;
    }
}

// Back does nothing on the folder and done pages, where arrangeControls also disables it.
void OldVersionsWizard::back()
{
    if (m_page == Page::Choice)
        showPage(Page::Folder);
    else if (m_page == Page::Confirm)
        showPage(Page::Choice);
}

bool OldVersionsWizard::checkFolder()
{
    try {
        // The place is opened only to test the folder and is let go at once; it is opened again
        // for the plan and for the removal.
        CleanupPlace::open(m_ctx, m_folder->text());
        return true;
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(error.description(), vb::Critical, m_ctx.programTitle);
        // Focus and selection go back to the folder field so the user can type a new one.
        m_folder->setFocus();
        m_folder->selectAll();
        return false;
    }
}

RetentionRule OldVersionsWizard::chosenRule() const
{
    RetentionRule rule;
    // With the whole-history option the rule keeps its default construction.
    if (m_optAge->isChecked()) {
        rule.mode = RetentionRule::Mode::OlderThan;
        // The item data is the key stored when the box was filled, and Next is disabled without a
        // pick, so fromKey gets a listed key.
        rule.age = *AgeLimit::fromKey(m_age->currentData().toString());
    } else if (m_optKeep->isChecked()) {
        rule.mode = RetentionRule::Mode::KeepLast;
        rule.keepLast = m_keep->value();
    }
    return rule;
}

QString OldVersionsWizard::ruleSummary() const
{
    const RetentionRule rule = chosenRule();
    QString what;
    switch (rule.mode) {
    case RetentionRule::Mode::AllHistory:
        what = m_ctx.tr(u"Komplette Dateigeschichte"_s);
        break;
    case RetentionRule::Mode::OlderThan: {
        const AgeLimit::Unit unit = rule.age.unit;
        // The combined singular-and-plural word is used here, unlike unitWord, e.g. "Älter als 2
        // Woche(n)".
        const QString word = unit == AgeLimit::Unit::Days    ? m_ctx.tr(u"Tag(e)"_s)
                             : unit == AgeLimit::Unit::Weeks ? m_ctx.tr(u"Woche(n)"_s)
                                                             : m_ctx.tr(u"Monat(e)"_s);
        what = m_ctx.tr(u"Älter als"_s) + u' ' + QString::number(rule.age.count) + u' ' + word;
        break;
    }
    case RetentionRule::Mode::KeepLast:
        what = m_ctx.tr(u"Alle außer den neuesten %1 jeder Datei"_s, {QString::number(rule.keepLast)});
        break;
    }
    return m_ctx.tr(u"Zu entfernende Dateiversionen:"_s) + u' ' + what;
}

bool OldVersionsWizard::makePlan()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An error is caught into this optional rather than returned from the catch, so the wait
    // cursor is restored before any message box shows.
    std::optional<QvError> failure;
    try {
        const CleanupPlace place = CleanupPlace::open(m_ctx, m_folder->text());
        // The time is taken once, when the plan is made, so ages count from that moment.
        const PruneOptions options{chosenRule(), m_subfolders->isChecked(), m_ctx.clock.now()};
        // The callback lets the event loop run while the folder is read and always returns true,
        // so planning never stops early.
        m_plan = planPrune(place.folder(), options, [] {
            EventYield::yieldIfDue();
            return true;
        });
        // The summary shows the place's own path, not the text as typed.
        m_folderSummary->setText(place.path());
    } catch (const QvError& error) {
        failure = error;
    }
    QApplication::restoreOverrideCursor();
    if (failure) {
        m_ctx.ui.messageBox(failure->description(), vb::Critical, m_ctx.programTitle);
        return false;
    }
    // Unreadable entries are reported one message each, but the plan still goes to the
    // confirmation page.
    for (const PruneProblem& problem : m_plan.unreadable)
        reportProblem(problem);
    m_ruleSummary->setText(ruleSummary());
    m_subfolderSummary->setText(m_ctx.tr(u"Inklusive Unterverzeichnisse"_s) + u": "_s +
                                (m_subfolders->isChecked() ? m_ctx.tr(u"Ja"_s) : m_ctx.tr(u"Nein"_s)));
    m_listTitle->setText(
        m_ctx.tr(u"Diese Dateiversionen werden gelöscht (%1):"_s, {QString::number(m_plan.copyCount())}));
    m_list->clear();
    m_list->addItems(m_plan.relativePaths());
    // The safety box is cleared on every new plan, so coming back to this page means confirming
    // again.
    m_confirm->setChecked(false);
    return true;
}

void OldVersionsWizard::executeWork()
{
    m_cancel = false;
    m_working = true;
    m_deleted = 0;
    m_workingLabel->show();
    m_progress->show();
    // The range runs from 1 to the copy count plus 2, capped at INT_MAX for the int range; for 5
    // copies it is 1 to 7 and starts at 1.
    m_progress->setRange(1, int(std::min<qint64>(m_plan.copyCount() + 2, INT_MAX)));
    m_progress->setValue(1);
    arrangeControls();
    std::optional<QvError> failure;
    try {
        // The place is held again only for the removal itself, so that no run is kept waiting while the user reads
        // the list; the copies deleted are those the list showed.
        const CleanupPlace place = CleanupPlace::open(m_ctx, m_folder->text());
        PruneEvents events;
        // Running the event loop here lets the Cancel button and reject's question work during the
        // removal; a Yes there makes this return false.
        events.goOn = [this] {
            EventYield::yieldIfDue();
            return !m_cancel;
        };
        events.removed = [this](const QString& path) {
            ++m_deleted;
            // The bar never goes past its maximum, even if more removals are reported than
            // planned.
            if (m_progress->value() < m_progress->maximum())
                m_progress->setValue(m_progress->value() + 1);
            emit copyDeleted(path);
        };
        events.failed = [this](const PruneProblem& problem) { reportProblem(problem); };
        removePlanned(place.folder(), m_plan, events);
    } catch (const QvError& error) {
        failure = error;
    }
    // The working state ends whether the removal finished, failed or was cancelled.
    m_working = false;
    m_workingLabel->hide();
    m_progress->hide();
    if (failure) {
        m_ctx.ui.messageBox(failure->description(), vb::Critical, m_ctx.programTitle);
        // After a failure the wizard stays on the confirmation page with its buttons enabled
        // again, and m_completed stays false.
        arrangeControls();
        return;
    }
    if (m_cancel) {
        // A cancelled removal closes the dialog without the done page; m_deleted still counts what
        // went before it stopped.
        QDialog::reject();
        return;
    }
    m_completed = true;
    // Fills the bar for the done state, whatever the number of removals.
    m_progress->setValue(m_progress->maximum());
    m_count->setText(QString::number(m_deleted));
    showPage(Page::Done);
    m_next->setFocus();
}

void OldVersionsWizard::reportProblem(const PruneProblem& problem)
{
    m_ctx.ui.messageBox(problem.path + u'\n' + problem.reason, vb::Critical, m_ctx.programTitle);
}

void OldVersionsWizard::reject()
{
    // While the removal runs, closing only asks and may set m_cancel; executeWork does the
    // closing.
    if (m_working) {
        if (m_ctx.ui.messageBox(m_ctx.tr(u"Sind Sie sicher, dass Sie die Verarbeitung abbrechen möchten?"_s),
                                vb::YesNo | vb::Exclamation, m_ctx.programTitle) == vb::Yes)
            m_cancel = true;
        return; // the work closes the window when it has stopped
    }
    QDialog::reject();
}

bool OldVersionsWizard::eventFilter(QObject* watched, QEvent* event)
{
    // Both a focus-in and a mouse press count, so the keyboard and the mouse choose the option the
    // same way.
    const bool touched = event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress;
    if (touched && watched == m_age)
        m_optAge->setChecked(true);
    else if (touched && watched == m_keep)
        m_optKeep->setChecked(true);
    // The event always goes on to the base class, so the box still gets its focus or click.
    return QDialog::eventFilter(watched, event);
}
