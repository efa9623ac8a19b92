/*
 * Helpers shared by the clean-up wizards. buildWizardFrame() lays out the title, the page stack
 * and the three buttons, and addWizardPage() tags each page with the "page" and "title" properties
 * that the wizards' showPage() looks up. progressPage() and advance() give the working pages a
 * status line and a bar that wraps around. restorePlacement() and keepPlacement() read and write
 * the window's geometry through the registry in ctx, under the form name each wizard passes.
 */
#include "cleanup/ui/DeletionWizardFrame.h"

#include "engine/AppContext.h"
#include "store/FormPlacement.h"
#include "store/ui/OpenLocation.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

void showDeletionHelp(AppContext& ctx)
{
    // The help file is looked up under the program folder, and the fragment selects the section on
    // removing deleted files.
    QUrl page = QUrl::fromLocalFile(QDir(ctx.programFolder).filePath(u"help/qshelp_cleaner.htm"_s));
    page.setFragment(u"removedeletedfiles"_s);
    openLocation(ctx, page);
}

WizardFrame buildWizardFrame(AppContext& ctx, QDialog* window)
{
    WizardFrame frame;
    frame.title = new QLabel(window);
    frame.title->setObjectName(u"lblTitel"_s);
    QFont bold = frame.title->font();
    bold.setBold(true);
    // The title is bold and 1.2 times the normal point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    frame.title->setFont(bold);
    frame.pages = new QStackedWidget(window);
    // No button becomes default just by having focus, so Enter always goes to Next, which is made
    // the default below.
    const auto button = [&](const QString& caption, const QString& name) {
        auto* made = new QPushButton(ctx.tr(caption), window);
        made->setObjectName(name);
        made->setAutoDefault(false);
        return made;
    };
    frame.back = button(u"<< &Zurück"_s, u"cmdZurueck"_s);
    frame.next = button(u">> &Weiter"_s, u"cmdWeiter"_s);
    frame.next->setDefault(true);
    frame.cancel = button(u"&Abbrechen"_s, u"cmdAbbrechen"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(frame.back);
    buttons->addWidget(frame.next);
    buttons->addWidget(frame.cancel);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(frame.title);
    layout->addWidget(frame.pages, 1);
    layout->addLayout(buttons);
    window->setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    window->setSizeGripEnabled(true);
    return frame;
}

void addWizardPage(QStackedWidget* pages, int page, const QString& title, QWidget* content)
{
    // The object name follows the page number; page 4 becomes "fraStep4".
    content->setObjectName(u"fraStep"_s + QString::number(page));
    // The wizards' showPage() reads these two properties to find a page and set its title.
    content->setProperty("title", title);
    content->setProperty("page", page);
    pages->addWidget(content);
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* progressPage(const QString& explanation, AppContext& ctx, const QString& name, const QString& barName,
                      QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* status = new QLabel(page);
    status->setObjectName(name);
    auto* bar = new QProgressBar(page);
    bar->setObjectName(barName);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(ctx.tr(u"Status:"_s), page));
    row->addWidget(status, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(explanation, page));
    layout->addLayout(row);
    layout->addWidget(bar);
    layout->addStretch();
    return page;
}

void advance(QProgressBar* bar)
{
    // A bar at its maximum goes back to its minimum. On a 1 to 12 bar, 12 becomes 1 and 5 becomes
    // 6.
    bar->setValue(bar->value() >= bar->maximum() ? bar->minimum() : bar->value() + 1);
}

void restorePlacement(AppContext& ctx, QWidget* window, const QString& formName)
{
    // The window's current geometry and the available screen size go along with the form name to
    // loadFormPlacement().
    const FormPlacement placement =
        loadFormPlacement(ctx.registry, formName, window->geometry(), window->screen()->availableSize());
    window->setGeometry(placement.normal);
    // Maximized is added to the existing window state instead of replacing it.
    if (placement.maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void keepPlacement(AppContext& ctx, QWidget* window, const QString& formName)
{
    // Minimized is checked first, so a window that is both minimized and maximized is stored as
    // minimized.
    const FormPlacement::State state = window->isMinimized()   ? FormPlacement::State::Minimized
                                       : window->isMaximized() ? FormPlacement::State::Maximized
                                                               : FormPlacement::State::Normal;
    // normalGeometry() stores the size the window has when it is neither maximized nor minimized.
    storeFormPlacement(ctx.registry, formName, window->normalGeometry(), state);
}
