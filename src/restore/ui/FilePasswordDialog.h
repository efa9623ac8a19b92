#pragma once

#include "util/UiPort.h"

#include <QDialog>

class AppContext;
class QLabel;
class QLineEdit;

// The password question for one encrypted copy ("Passwort"): the file, the question and a masked box, with
// "&OK", "&Abbrechen" and "&Ignorieren" (the cancel button: Escape and the close box ignore the file).
class FilePasswordDialog : public QDialog {
    Q_OBJECT

public:
    FilePasswordDialog(AppContext& ctx, const QString& file, const QString& question, QWidget* parent = nullptr);

    // The answer: OK gives the typed password; ignore gives the typed text with ignore set; cancel gives ""
    // with cancel set.
    const FilePasswordAnswer& result() const { return m_result; }

    // Shows the question modally (the UI port's askFilePassword; the caller tries its candidates first).
    static FilePasswordAnswer askFilePassword(AppContext& ctx, QWidget* owner, const QString& file,
                                              const QString& question);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void showFile();

    QString m_file;
    QLabel* m_fileLabel = nullptr;
    QLineEdit* m_password = nullptr;
    FilePasswordAnswer m_result;
};
