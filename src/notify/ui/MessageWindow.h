#pragma once

#include "notify/MessageList.h"

#include <QWidget>
#include <functional>

class AppContext;
class QCheckBox;
class QPushButton;
class QTableWidget;
class StoredFilesList;

// The message window "%Productname% - Mitteilungsfenster": every message of a run, with icon, date and text,
// and for the selected row the action that fits it (copy a failed file again, stop being notified about
// it, open the job, the e-mail options, the list of saved files). It lives for the whole process; closing it
// drops its rows (unless m_keepOpen, which only hides it).
class MessageWindow : public QWidget {
    Q_OBJECT

public:
    explicit MessageWindow(AppContext& ctx, QWidget* parent = nullptr);

    // The run-message sink: adds the message as the last row and shows or closes the window as the settings
    // "ShowMsgWindowOnlyAtWorseMessages" and "Ohne Unterbruch" say.
    void addMessage(const RunMessage& message);

    // At the start of a run: "S&top..." is offered and the warning count starts again.
    void runStarted();
    // At the end of a run: "S&top..." goes.
    void runEnded();
    // Closes the window when it is shown although no warning was counted.
    void closeWithoutWarnings();

    qint32 warningCount() const { return m_list.warningCount(); }
    void resetWarnings() { m_list.resetWarnings(); }
    const MessageList& messages() const { return m_list; }

    // Closing only hides the window and keeps its rows (the check wizard).
    void setDoNotUnload(bool doNotUnload) { m_keepOpen = doNotUnload; }
    // Offer the backup-only buttons (false in the check wizard, where "&Wiederholen" reads "&Neu sichern").
    void setButtonsForBackup(bool buttonsForBackup);
    // The files the last run saved, for "&Welche Dateien wurden gesichert?".
    void setStoredFiles(const StoredFilesList* files) { m_storedFiles = files; }
    // How "S&top..." cancels the run.
    void setCancelRun(std::function<void()> cancelRun) { m_cancelRun = std::move(cancelRun); }

    // The problems a check found, shown modally over owner until closed: "&Neu sichern" for each failed file,
    // no notification buttons, the rows kept when it closes; a list without problems gets the line that none
    // were found.
    void showCheckProblems(QWidget* owner);
    // The check is over: the window is the run's again, and its rows of the check go.
    void endCheckProblems();

    // "&Schliessen" and the close box: hides the window, and drops its rows unless m_keepOpen.
    void closeWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A close drops the rows, unless m_keepOpen; a retry in progress stops.
    void forgetRowsOnClose();
    QPushButton* makeRowButton(const QString& objectName, const QString& caption);
    void showAndRaise();
    // Makes the window no larger than the screen's free area and moves it into it.
    void fitIntoScreen();
    // Fills the grid from the rows; the row with currentKey becomes current again.
    void render(const QString& currentKey = {});
    void appendGridRow(const MessageRow& row);
    void onCurrentRowChanged(int current, int previous);
    int defaultRowHeight() const;
    int twips(int value) const;
    void placeRowButtons();
    void showContextMenu(const QPoint& position);

    void retry();
    void fixAllProblems();
    void cancelNotifications();
    void openJob();
    void typeButton();
    void showStoredFiles();
    void stop();

    AppContext& m_ctx;
    MessageList m_list;
    const StoredFilesList* m_storedFiles = nullptr;
    std::function<void()> m_cancelRun;
    bool m_keepOpen = false;
    bool m_buttonsForBackup = true;
    bool m_closedDuringWork = false;

    QTableWidget* m_grid = nullptr;
    QWidget* m_rowButtons = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_cancelNotifications = nullptr;
    QPushButton* m_openJob = nullptr;
    QPushButton* m_typeButton = nullptr;
    QPushButton* m_storedFilesButton = nullptr;
    QCheckBox* m_onlyWorse = nullptr;
    QPushButton* m_fixAll = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
};
