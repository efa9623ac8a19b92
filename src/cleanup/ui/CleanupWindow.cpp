/*
 * Builds the clean-up window, with one row per wizard: a start button and the date that wizard
 * last completed. A button runs its opener. Only when the opener reports completion is today's day
 * number stored under that wizard's setting and the dates redrawn. The index n selects the
 * caption, the opener, the setting and the date label alike, in the order of the Wizard enum.
 */
#include "cleanup/ui/CleanupWindow.h"

#include "cleanup/ui/DeletedFilesWizard.h"
#include "cleanup/ui/ManualDeletionWizard.h"
#include "cleanup/ui/OldVersionsWizard.h"
#include "engine/AppContext.h"
#include "store/Setting.h"
#include "store/ui/HelpPage.h"
#include "store/ui/TranslateForm.h"
#include "util/DateFormats.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Indexed like the Wizard enum: DeletedFiles, OldVersions, ManualDeletion.
constexpr NumberSetting DaySettings[3] = {Setting::CleanupDeletedFilesDay, Setting::CleanupOldVersionsDay,
                                          Setting::CleanupManualDay};
// The stored value meaning a wizard has never completed.
constexpr int NeverDone = -1;
// Day 0; day numbers count from here, so 1 January 1900 is day 2.
const QDate DayZero(1899, 12, 30);
} // namespace

CleanupWindow::CleanupWindow(AppContext& ctx, std::array<WizardOpener, 3> openers, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_openers(std::move(openers))
{
    setObjectName(u"cleanupWindow"_s);
    setWindowTitle(ctx.tr(u"Aufräumen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    const QString captions[3] = {ctx.tr(u"&Gelöschte Dateien entfernen..."_s),
                                 ctx.tr(u"&Historisierte Dateien entfernen..."_s),
                                 ctx.tr(u"&Dateien manuell löschen..."_s)};
    auto* grid = new QGridLayout;
    for (int n = 0; n < 3; ++n) {
        auto* button = new QPushButton(captions[n], this);
        button->setObjectName(u"cmdStart"_s + QString::number(n));
        button->setAutoDefault(false);
        // n is captured by value, so each button starts its own wizard.
        connect(button, &QPushButton::clicked, this, [this, n] { start(n); });
        m_dates[n] = new QLabel(this);
        m_dates[n]->setObjectName(u"lblDatum"_s + QString::number(n));
        grid->addWidget(button, n, 0);
        grid->addWidget(new QLabel(ctx.tr(u"Zuletzt ausgeführt:"_s), this), n, 1);
        grid->addWidget(m_dates[n], n, 2);
    }
    // Only the date column takes extra width.
    grid->setColumnStretch(2, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    auto* help = buttons->addButton(ctx.tr(u"&Hilfe"_s), QDialogButtonBox::HelpRole);
    help->setObjectName(u"cmdHilfe"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &CleanupWindow::showHelp);
    // The platform's help key opens the same page as the help button.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CleanupWindow::showHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(buttons);
    showDates();
    validateAccessKeys(this); // the translated captions may share a letter
}

void CleanupWindow::showWindow(AppContext& ctx, QWidget* owner)
{
    // The wizard runs modally in exec, and completed is read only after it has closed.
    const auto deletedFiles = [&ctx](QWidget* parent) {
        DeletedFilesWizard wizard(ctx, parent);
        wizard.exec();
        return wizard.completed();
    };
    const auto manualDeletion = [&ctx](QWidget* parent) {
        ManualDeletionWizard wizard(ctx, parent);
        wizard.exec();
        return wizard.completed();
    };
    // The openers must follow the Wizard enum order; the old-versions wizard answers its
    // completion from run.
    CleanupWindow window(
        ctx, {deletedFiles, [&ctx](QWidget* parent) { return OldVersionsWizard::run(ctx, parent); }, manualDeletion},
        owner);
    window.exec();
}

int CleanupWindow::dayNumber(const QDate& date)
{
    return int(DayZero.daysTo(date));
}

void CleanupWindow::start(int wizard)
{
    // A missing opener, or a wizard that did not complete, leaves the stored date unchanged.
    if (!m_openers[wizard] || !m_openers[wizard](this))
        return;
    // The date is taken from the context's clock and stored as days since DayZero.
    m_ctx.settings.setNumber(DaySettings[wizard], dayNumber(m_ctx.clock.now().date()));
    showDates();
}

void CleanupWindow::showDates()
{
    for (int n = 0; n < 3; ++n) {
        const int day = m_ctx.settings.number(DaySettings[n]);
        // Any other value, 0 included, turns back into a date by adding it to DayZero, so 2 shows
        // 1 January 1900.
        m_dates[n]->setText(day == NeverDone ? m_ctx.tr(u"Noch nie"_s) : DateFormats::longDate(DayZero.addDays(day)));
    }
}

void CleanupWindow::showHelp()
{
    openHelpPage(m_ctx, u"qshelp_cleaner.htm"_s);
}
