#pragma once

#include "util/RunProgressView.h"

#include <memory>

class AppContext;
class BackupRun;
class WidgetsUi;
class MessageWindow;
struct RunMessage;

// The windows a run opens in a windowed instance: the message window that gathers the run's messages, the
// password question for encrypted copies and the cancel dialog while a file is written. Hands the dialogs to
// the widgets' UI port and follows the runs of the given BackupRun; the instance routes the run's messages
// to addMessage.
class RunWindows final : public RunProgressView {
public:
    RunWindows(AppContext& ctx, WidgetsUi& ui, BackupRun& run);
    ~RunWindows() override;

    MessageWindow& messageWindow() { return *m_messages; }
    void addMessage(const RunMessage& message);
    void showMessageWindow();
    // Waits while the message window is open; true when it was.
    bool waitWhileMessagesShown();

    void runStarted() override;
    void runFinished() override;

private:
    WidgetsUi& m_ui;
    std::unique_ptr<MessageWindow> m_messages;
};
