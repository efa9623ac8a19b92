#pragma once

#include <QString>

class AppContext;
class QWidget;
class MainWindow;

// Opens the program's windows one after the other on the current job and saves a picture of each:
// <folder>/<language>-<window>-<scale>x.png, language from the system locale ("en", "de"), scale from
// QT_SCALE_FACTOR. Ends with a real backup run of the job whose messages fill the message window.
class ScreenshotTour {
public:
    ScreenshotTour(AppContext& ctx, MainWindow& main, QString folder);

    // Takes every picture; false when one could not be saved (the reason is on standard error).
    bool run();

private:
    void save(QWidget* window, const QString& name);
    void mainWindow();
    void itemEditor();
    void jobSettings();
    void options();
    void easyMode();
    void messageWindow(const QString& jobFile);

    AppContext& m_ctx;
    MainWindow& m_main;
    QString m_folder;
    QString m_prefix;
    QString m_suffix;
    bool m_ok = true;
};
