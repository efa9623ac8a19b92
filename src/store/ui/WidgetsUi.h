#pragma once

#include "util/RunProgressView.h"
#include "util/UiPort.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class Translator;

// The UiPort of the windowed instances. Boxes and file dialogs are Qt dialogs over the current owner
// window; progress goes to every registered view; the run's own dialogs and the message window are
// handed in by the windows that provide them (until one is, the answer is "cancel").
class WidgetsUi final : public UiPort {
public:
    // The translator of the program's own button captions ("&Ja", "&Abbrechen"...); without one they stay
    // German.
    void setTranslator(Translator& translator) { m_translator = &translator; }
    // The window modal boxes are centred on (none: the active window).
    void setDialogParent(QWidget* owner) { m_owner = owner; }
    QWidget* dialogParent() const;

    void addProgressView(RunProgressView* view);
    void removeProgressView(RunProgressView* view);

    void setRunMessageSink(std::function<void(const RunMessage&)> sink) { m_runMessages = std::move(sink); }
    void setRunMessagesWait(std::function<bool()> wait) { m_runMessagesWait = std::move(wait); }
    void setJobChooser(std::function<QString(const QString&, bool)> chooser) { m_jobChooser = std::move(chooser); }
    void setEncryptionPasswordDialog(std::function<int()> dialog) { m_encryptionPassword = std::move(dialog); }
    void setFilePasswordDialog(std::function<FilePasswordAnswer(const QString&, const QString&)> dialog)
    {
        m_filePassword = std::move(dialog);
    }
    void setCancelCopyDialog(std::function<CancelCopyChoice(const QString&)> dialog)
    {
        m_cancelCopy = std::move(dialog);
    }

    void setDriveFullDialog(std::function<DriveFullAnswer(const DriveFullQuestion&)> dialog)
    {
        m_driveFull = std::move(dialog);
    }

    int messageBox(const QString& text, int buttons, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString openFileDialog(const FileDialogRequest& request) override;
    QString saveFileDialog(const FileDialogRequest& request) override;
    QString chooseJob(const QString& jobFolder, bool allowEdit) override;
    int askEncryptionPassword() override;
    FilePasswordAnswer askFilePassword(const QString& file, const QString& question) override;
    CancelCopyChoice askCancelCopy(const QString& destinationFile) override;
    DriveFullAnswer askDriveFull(const DriveFullQuestion& question) override;
    bool waitWhileRunMessagesShown() override { return m_runMessagesWait && m_runMessagesWait(); }
    void runStarted() override;
    void runFinished() override;
    void setStatusText(const QString& text) override;
    void setFileText(const QString& text) override;
    void setItemPaths(const QString& source, const QString& destination) override;
    void setProgress(ProgressBar bar, int percent) override;
    void setTimeLeftText(const QString& text) override;
    void setTrayTip(const QString& text) override;
    void addRunMessage(const RunMessage& message) override;

    // A file dialog filter of the form "Text (*.x)|*.x|Alle|*.*" as Qt name filters ("Text (*.x)", "Alle (*)").
    static QStringList nameFilters(const QString& filter);

private:
    QString tr(const QString& text) const;
    QString fileDialog(const FileDialogRequest& request, bool save);

    Translator* m_translator = nullptr;
    QPointer<QWidget> m_owner;
    QList<RunProgressView*> m_views;
    std::function<void(const RunMessage&)> m_runMessages;
    std::function<bool()> m_runMessagesWait;
    std::function<QString(const QString&, bool)> m_jobChooser;
    std::function<int()> m_encryptionPassword;
    std::function<FilePasswordAnswer(const QString&, const QString&)> m_filePassword;
    std::function<CancelCopyChoice(const QString&)> m_cancelCopy;
    std::function<DriveFullAnswer(const DriveFullQuestion&)> m_driveFull;
};
