#pragma once

#include "ScriptedUi.h"

// A UiPort that hands every call to a ScriptedUi. A test that needs one special behaviour (press cancel at some
// point, show the progress in a window) derives from it and overrides only that method; every question it does
// not override still needs a queued answer in the ScriptedUi, so an unexpected one fails the test.
class ForwardingUi : public UiPort {
public:
    explicit ForwardingUi(ScriptedUi& inner) : m_inner(inner) {}

    int messageBox(const QString& text, int buttons, const QString& title) override
    {
        return m_inner.messageBox(text, buttons, title);
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        return m_inner.inputBox(prompt, title, defaultText);
    }
    QString openFileDialog(const FileDialogRequest& request) override { return m_inner.openFileDialog(request); }
    QString saveFileDialog(const FileDialogRequest& request) override { return m_inner.saveFileDialog(request); }
    QString chooseJob(const QString& jobFolder, bool allowEdit) override
    {
        return m_inner.chooseJob(jobFolder, allowEdit);
    }
    int askEncryptionPassword() override { return m_inner.askEncryptionPassword(); }
    FilePasswordAnswer askFilePassword(const QString& file, const QString& question) override
    {
        return m_inner.askFilePassword(file, question);
    }
    CancelCopyChoice askCancelCopy(const QString& destinationFile) override
    {
        return m_inner.askCancelCopy(destinationFile);
    }
    bool waitWhileRunMessagesShown() override { return m_inner.waitWhileRunMessagesShown(); }
    void runStarted() override { m_inner.runStarted(); }
    void runFinished() override { m_inner.runFinished(); }
    void setStatusText(const QString& text) override { m_inner.setStatusText(text); }
    void setFileText(const QString& text) override { m_inner.setFileText(text); }
    void setItemPaths(const QString& source, const QString& destination) override
    {
        m_inner.setItemPaths(source, destination);
    }
    void setProgress(ProgressBar bar, int percent) override { m_inner.setProgress(bar, percent); }
    void setTrayTip(const QString& text) override { m_inner.setTrayTip(text); }
    void addRunMessage(const RunMessage& message) override { m_inner.addRunMessage(message); }

private:
    ScriptedUi& m_inner;
};
