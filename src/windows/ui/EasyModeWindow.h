#pragma once

#include <QDialog>

class AppContext;
class MainWindow;

// The easy-mode window: large buttons that open the wizards, the options and the full main window.
class EasyModeWindow final : public QDialog {
    Q_OBJECT
public:
    EasyModeWindow(AppContext& ctx, MainWindow& main);

    // Closes the window for the main window ("Zum professionellen &Modus"), without the closing questions.
    void closeForMainWindow();

    // Escape closes the window as its close button does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showHelp();

    AppContext& m_ctx;
    MainWindow& m_main;
    bool m_toMainWindow = false;
};
