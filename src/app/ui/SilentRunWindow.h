#pragma once

#include "util/RunProgressView.h"

#include <QWidget>
#include <functional>

class AppContext;
class QLabel;
class QProgressBar;
class QPushButton;

// The small progress window of runs without a main window, at the bottom right of the screen: the current
// step, the overall progress with the time left and the speed, the pause panel with "Fortfahren", and a click menu to
// pause or cancel the run. Closing it by hand only hides it.
class SilentRunWindow : public QWidget, public RunProgressView {
    Q_OBJECT

public:
    // Visibility test results.
    enum Visibility { NotVisible = 0, PartlyVisible = 1, FullyVisible = 2 };

    // cancelRun cancels the run in progress (after the user confirmed).
    SilentRunWindow(AppContext& ctx, std::function<void()> cancelRun, QWidget* parent = nullptr);

    // Moves the window to the bottom right corner of the screen's work area (clear of panels and task bars).
    void placeBottomRight();

    // How much of the window the user can see: NotVisible when hidden, minimised or off the screen;
    // FullyVisible when it is entirely on the screen and the active window; else PartlyVisible (a window
    // that is not active may be covered by others, which X11 and Wayland do not tell a program).
    Visibility visibilityTest();

    // The run writes its step into the label, or, while a pause is requested, the time left into the pause
    // panel; the end of the pause hides the panel.
    void setStatusText(const QString& text) override;
    void setProgress(ProgressBar bar, int percent) override;
    void setTimeLeftText(const QString& text) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showClickMenu();
    void pauseFor(int minutes);
    void showElidedText();

    AppContext& m_ctx;
    std::function<void()> m_cancelRun;
    QLabel* m_label;
    QProgressBar* m_progress;
    QLabel* m_timeLeft;
    QWidget* m_pausePanel;
    QLabel* m_pauseLabel;
    QPushButton* m_resume;
    QWidget* m_visibleTest;
    QString m_text;
    bool m_ignoreNextClick = false; // the click menu was closed without a choice
    bool m_placeWhenShown = false;  // placed before showing: place again with the real frame
};
