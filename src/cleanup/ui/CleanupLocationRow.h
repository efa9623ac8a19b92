#pragma once

#include <QWidget>

class AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;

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
