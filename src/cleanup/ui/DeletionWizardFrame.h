#pragma once

#include <QString>

class AppContext;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

// Opens the help page of the wizards that remove files from a backup.
void showDeletionHelp(AppContext& ctx);

// The frame of a clean-up wizard: a bold title over the stacked pages, and the buttons "<< &Zurück",
// ">> &Weiter" (the default) and "&Abbrechen" below them.
struct WizardFrame {
    QLabel* title = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;
};
WizardFrame buildWizardFrame(AppContext& ctx, QDialog* window);
// Adds content as the page with the number page and its title to the wizard's pages.
void addWizardPage(QStackedWidget* pages, int page, const QString& title, QWidget* content);
// A page's explaining text, wrapped.
QLabel* wrappedLabel(const QString& text, QWidget* parent);
// "Status:" with the status text (named name) over a progress bar (named barName), below the explanation.
QWidget* progressPage(const QString& explanation, AppContext& ctx, const QString& name, const QString& barName,
                      QWidget* parent);
// Advances a progress bar by one; a full bar starts again at its minimum.
void advance(QProgressBar* bar);

// Puts window where it stood when it was last closed (kept under formName in "\\forms"); called when it is
// first shown. Without a stored placement it stays where it was put.
void restorePlacement(AppContext& ctx, QWidget* window, const QString& formName);
// Keeps where window stands, on closing.
void keepPlacement(AppContext& ctx, QWidget* window, const QString& formName);
