#pragma once

#include "util/ConsoleUi.h"

// The UI port of a restore from the command line: the console's (messages to standard error, every question
// takes its default answer), except that the password of an encrypted copy is asked on the terminal when
// standard input is one; without a terminal the copy is passed over (reported) and the restore goes on.
class TerminalRestoreUi final : public UiPort {
public:
    int messageBox(const QString& text, int buttons, const QString& title) override
    {
        return m_console.messageBox(text, buttons, title);
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        return m_console.inputBox(prompt, title, defaultText);
    }
    QString openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return {}; }
    QString chooseJob(const QString&, bool) override { return {}; }
    int askEncryptionPassword() override { return m_console.askEncryptionPassword(); }
    FilePasswordAnswer askFilePassword(const QString& file, const QString& question) override;
    CancelCopyChoice askCancelCopy(const QString& file) override { return m_console.askCancelCopy(file); }
    void setStatusText(const QString&) override {}
    void setFileText(const QString&) override {}
    void setProgress(ProgressBar, int) override {}
    void setTrayTip(const QString&) override {}
    void addRunMessage(const RunMessage& message) override { m_console.addRunMessage(message); }

private:
    ConsoleUi m_console;
};
