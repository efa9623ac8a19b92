#pragma once

#include <QDialog>
#include <QPointer>

class AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

// The program-wide options on four tabs (general, expert, encryption, logging). "OK" stores them and only
// hides the dialog: the shared instance of the main window keeps what it showed, and the encryption password
// question reads its boxes afterwards. "Abbrechen" discards the instance.
class BackupOptionsDialog : public QDialog {
    Q_OBJECT

public:
    BackupOptionsDialog(AppContext& ctx, QWidget* owner);

    // The main window's menu entry: shows the shared instance modally.
    static void showOptions(AppContext& ctx, QWidget* owner);
    // Shows a new, separate instance on the tab with this key ("allgemein", "experteneinstellungen",
    // "encryption", "protokollierung ").
    static void showOptionPane(AppContext& ctx, QWidget* owner, const QString& tabKey, bool modal);
    // Asks for the encryption password on the shared instance's encryption tab: 1 when both password boxes
    // hold text afterwards (the password is stored), else 2.
    static int askFilePassword(AppContext& ctx, QWidget* owner);
    // Discards the shared instance (when the program's windows are rebuilt).
    static void unloadShared();

    void selectTab(const QString& tabKey);
    QString currentTabKey() const;

    // The history types as the program uses them now; the box is greyed when they are off.
    void showHistoryTypes();

protected:
    void showEvent(QShowEvent* event) override;
    // Gives the dialog one height for all its tabs.
    void keepOneHeight();
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class HelpTopic { OpenFiles, QuickMode, HistoryTypes };

    QWidget* buildGeneralTab();
    QWidget* buildExpertTab();
    QWidget* buildEncryptionTab();
    QWidget* buildLoggingTab();
    void loadSettings();
    void reloadPassword();
    void arrangeLogging();
    void setHistoryTypesActive(bool active);
    void showHelp();
    void showHelpMenu(QWidget* control, const QPoint& position);
    void setPasswordRequired(bool required);
    void showNotAvailable();
    void okClicked();
    void cancelClicked();

    AppContext& m_ctx;
    QTabWidget* m_tabs = nullptr;

    QCheckBox* m_chkBackupOpenFiles = nullptr;
    QCheckBox* m_chkNoInterruption = nullptr;
    QCheckBox* m_chkQuickMode = nullptr;
    QCheckBox* m_chkFTVersioningOn = nullptr;
    QLineEdit* m_txtFTVersioning = nullptr;
    QLineEdit* m_txtPassword = nullptr;
    QLineEdit* m_txtPasswordConfirmation = nullptr;
    QWidget* m_fraPasswordNote = nullptr;
    QCheckBox* m_chkLoggingOn = nullptr;
    QLabel* m_lblLogPath = nullptr;
    QLineEdit* m_txtLogPath = nullptr;
    QPushButton* m_cmdLogPath = nullptr;
    QPushButton* m_cmdOpenFolder = nullptr;
    QCheckBox* m_chkLoggingEachFile = nullptr;
    QCheckBox* m_chkLogFileEmail = nullptr;
    QRadioButton* m_optEmailAlways = nullptr;
    QRadioButton* m_optEmailOnError = nullptr;
    QCheckBox* m_chkLogFilePrint = nullptr;
    QRadioButton* m_optPrintAlways = nullptr;
    QRadioButton* m_optPrintOnError = nullptr;

    bool m_passwordRequired = false;
    bool m_passwordEdited = false;
    bool m_quickModeClicked = false;
    bool m_mailClicked = false;
    bool m_printClicked = false;
    HelpTopic m_helpTopic = HelpTopic::OpenFiles;

    // The main window's instance, made when first needed.
    static BackupOptionsDialog* sharedInstance(AppContext& ctx, QWidget* owner);
    static QPointer<BackupOptionsDialog> s_shared;
    static AppContext* s_sharedContext;
};
