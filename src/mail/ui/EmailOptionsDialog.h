#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The mail settings for the log by e-mail: a simple view with one address, and an extended view with sender,
// recipients, encoding, server, authentication and secure connection.
class EmailOptionsDialog : public QDialog {
    Q_OBJECT

public:
    EmailOptionsDialog(AppContext& ctx, QWidget* owner);

    // Shows the dialog modally.
    static void showDialog(AppContext& ctx, QWidget* owner);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    void loadValues();
    bool saveValues();
    void arrange();
    void okClicked();

    AppContext& m_ctx;
    bool m_expanded = false;
    bool m_recipientsEdited = false;
    QWidget* m_simpleView;
    QWidget* m_extendedView;
    QLineEdit* m_txtEmail;
    QLineEdit* m_textFrom;
    QLineEdit* m_textTo;
    QComboBox* m_lstCharset;
    QLineEdit* m_textServer;
    QCheckBox* m_chkAuth;
    QLineEdit* m_textUser;
    QLineEdit* m_textPassword;
    QCheckBox* m_chkSSL;
    QPushButton* m_cmdExpand;
};
