#pragma once

#include "util/UiPort.h"

#include <cstdio>

// The UiPort for runs without a display: messages go to standard error, questions take the box's default
// answer (the answer a run without a person gives) except Retry, which becomes Cancel or Abort (a full disk
// stops the run), dialogs are cancelled, progress is not shown.
class ConsoleUi final : public UiPort {
public:
    explicit ConsoleUi(std::FILE* out = stderr) : m_out(out) {}

    int messageBox(const QString& text, int buttons, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return {}; }
    QString chooseJob(const QString&, bool) override { return {}; }
    // Nobody can type a password or choose: the run is cancelled, the unfinished file deleted.
    int askEncryptionPassword() override;
    FilePasswordAnswer askFilePassword(const QString& file, const QString& question) override;
    CancelCopyChoice askCancelCopy(const QString&) override { return CancelCopyChoice::DeleteFile; }
    void setStatusText(const QString&) override {}
    void setFileText(const QString&) override {}
    void setProgress(ProgressBar, int) override {}
    void setTrayTip(const QString&) override {}
    void addRunMessage(const RunMessage& message) override;

private:
    void print(const QString& text);

    std::FILE* m_out;
};
