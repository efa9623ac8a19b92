#pragma once

#include <QWidget>

class AppContext;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;

// The backup location of the clean-up wizards' first page: "&Sicherungs-Ordner:" with its box (the last used
// backup path to begin with, folder names completed as they are typed), "&Auswählen..." and "&FTP-Server
// verwenden". Ticking the FTP box keeps the typed location and puts "[Remote Backup]" in its place; unticking
// it puts the kept text back; the box is ticked whenever the location names the remote backup area, which is
// not available in this version: the row says so below the box.
class CleanupLocationRow final : public QWidget {
    Q_OBJECT

public:
    CleanupLocationRow(AppContext& ctx, QWidget* parent);

    QString location() const;
    QLineEdit* box() const { return m_box; }
    // Gives the box the focus with its text selected (after a refused location).
    void selectLocation();

signals:
    void locationChanged();

private:
    void followText();

    AppContext& m_ctx;
    QLineEdit* m_box = nullptr;
    QCheckBox* m_remote = nullptr;
    QLabel* m_remoteNote = nullptr;
    QString m_keptLocation;
};

// Opens the help page of the wizards that remove files from a backup.
void showDeletionHelp(AppContext& ctx);

// Gives every captioned control of window an access letter no other control of it uses (after all captions are
// set, and again for one whose caption changes).
void uniqueAccessKeys(QWidget* window);

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The frame of a clean-up wizard: a bold title over the stacked pages, and the buttons "<< &Zurück",
// ">> &Weiter" (the default) and "&Abbrechen" below them.
struct WizardFrame {
    QLabel* title = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* cancel = nullptr;
};
WizardFrame buildWizardFrame(AppContext& ctx, QDialog* window);
// A page's explaining text, wrapped.
QLabel* wrappedLabel(const QString& text, QWidget* parent);
// "Status:" with the status text (named name) over a progress bar (named barName), below the explanation.
QWidget* progressPage(const QString& explanation, AppContext& ctx, const QString& name, const QString& barName,
                      QWidget* parent);
// Advances a progress bar by one; a full bar starts again at its minimum.
void advance(QProgressBar* bar);
