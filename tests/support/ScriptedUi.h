#pragma once

#include "util/UiPort.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// A UiPort for tests: answers are queued in advance, everything shown is recorded. A question with no queued
// answer fails the running test (a question the test did not expect is a fault of the code or the test); it
// takes the box's default answer and is counted in unanswered. A test that means to take the default answers
// (the answer a run without a person gets) sets allowDefaultAnswers.
class ScriptedUi final : public UiPort {
public:
    struct Box {
        QString text;
        int buttons = 0;
        QString title;
        int answer = 0;
    };

    // Queue answers, taken in order by the next questions (message boxes, input boxes, dialogs).
    void queueAnswer(int answer) { m_answers.enqueue(answer); }
    void queueInput(std::optional<QString> text) { m_inputs.enqueue(std::move(text)); }
    void queueFile(QString path) { m_files.enqueue(std::move(path)); }

    QList<Box> boxes;
    QList<FileDialogRequest> fileDialogs;
    QStringList chooserFolders;
    QStringList prompts;
    QStringList statusTexts;
    QStringList fileTexts;
    QList<RunMessage> runMessages;
    QStringList trayTips;
    QList<std::pair<QString, QString>> itemPaths; // source, destination
    int unanswered = 0;
    bool allowDefaultAnswers = false;

    int messageBox(const QString& text, int buttons, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileDialog(const FileDialogRequest& request) override;
    QString saveFileDialog(const FileDialogRequest& request) override;
    QString chooseJob(const QString& jobFolder, bool allowEdit) override;
    // The run's dialogs take queued answers too: askEncryptionPassword an int (1 or 2, default 2),
    // askFilePassword an input (nullopt = cancel; default cancel), askCancelCopy an int (0 continue,
    // 1 finish, 2 delete; default delete).
    int askEncryptionPassword() override;
    FilePasswordAnswer askFilePassword(const QString& file, const QString& question) override;
    CancelCopyChoice askCancelCopy(const QString& destinationFile) override;
    QStringList passwordQuestions;
    QStringList cancelCopyFiles;
    void setStatusText(const QString& text) override { statusTexts << text; }
    void setFileText(const QString& text) override { fileTexts << text; }
    void setItemPaths(const QString& source, const QString& destination) override
    {
        itemPaths.append({source, destination});
    }
    void setProgress(ProgressBar, int) override {}
    void setTrayTip(const QString& text) override { trayTips << text; }
    void addRunMessage(const RunMessage& message) override { runMessages << message; }

private:
    QString nextFile();
    void unexpected(const QString& what);

    QQueue<int> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QString> m_files;
};
