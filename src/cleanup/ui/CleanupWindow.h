#pragma once

#include <QDialog>

#include <array>
#include <functional>

class AppContext;
class QLabel;

// The clean-up window ("Aufräumen"): starts the three clean-up wizards (files deleted at the source, historized
// versions, deletion by hand) and shows when each was last completed. The dates are day numbers in the settings
// (-1: never), written when a wizard reports that it completed its work.
class CleanupWindow final : public QDialog {
    Q_OBJECT

public:
    // Opens a wizard modally over parent and answers whether it completed its work.
    using WizardOpener = std::function<bool(QWidget* parent)>;
    enum Wizard { DeletedFiles = 0, OldVersions = 1, ManualDeletion = 2 };

    CleanupWindow(AppContext& ctx, std::array<WizardOpener, 3> openers, QWidget* parent = nullptr);

    // Opens the window modally over owner, with the three wizards.
    static void showWindow(AppContext& ctx, QWidget* owner);

    // The day number (days since 30 December 1899) of date.
    static int dayNumber(const QDate& date);

private:
    void start(int wizard);
    void showDates();
    void showHelp();

    AppContext& m_ctx;
    std::array<WizardOpener, 3> m_openers;
    std::array<QLabel*, 3> m_dates{};
};
