/*
 * Asks for the password of one encrypted copy in a modal dialog and turns the way it was closed
 * into a FilePasswordAnswer. OK gives the typed text and Cancel an empty cancel answer. Ignore,
 * and every other rejection such as Escape or closing the window, gives the typed text marked as
 * ignored. The file name is shown shortened in the middle and is redrawn on each resize.
 */
#include "restore/ui/FilePasswordDialog.h"

#include "engine/AppContext.h"
#include "util/ui/TextBoxFocusRule.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FilePasswordDialog::FilePasswordDialog(AppContext& ctx, const QString& file, const QString& question, QWidget* parent)
    : QDialog(parent), m_file(file)
{
    setObjectName(u"filePasswordDialog"_s);
    setWindowTitle(ctx.tr(u"Passwort"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName(u"lblDatei"_s);
    // About 50 average characters wide, so elision has room before the first resize.
    m_fileLabel->setMinimumWidth(m_fileLabel->fontMetrics().averageCharWidth() * 50);
    // The tooltip keeps the full path that the label may shorten.
    m_fileLabel->setToolTip(file);

    auto* questionLabel = new QLabel(question, this);
    questionLabel->setObjectName(u"lblFrage"_s);
    questionLabel->setWordWrap(true);

    m_password = new QLineEdit(this);
    m_password->setObjectName(u"txtPasswort"_s);
    m_password->setEchoMode(QLineEdit::Password);

    auto* fileRow = new QFormLayout;
    fileRow->addRow(ctx.tr(u"Datei"_s), m_fileLabel);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::DestructiveRole);
    cancel->setObjectName(u"cmdAbbrechen"_s);
    QPushButton* ignore = buttons->addButton(ctx.tr(u"&Ignorieren"_s), QDialogButtonBox::RejectRole);
    ignore->setObjectName(u"cmdIgnorieren"_s);

    connect(ok, &QPushButton::clicked, this, [this] {
        m_result = {m_password->text(), false, false};
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_result = {QString(), true, false};
        // done(Rejected) goes around the overridden reject, which would replace m_result with an
        // ignore answer.
        done(QDialog::Rejected);
    });
    connect(ignore, &QPushButton::clicked, this, &FilePasswordDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(questionLabel);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    TextBoxFocusRule::install(this);
    showFile();
    m_password->setFocus();
}

// Escape and the window's close button also end here, so they count as Ignore, not Cancel.
void FilePasswordDialog::reject()
{
    m_result = {m_password->text(), false, true};
    QDialog::reject();
}

void FilePasswordDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    showFile();
}

// The file, shortened in the middle to fit its label.
void FilePasswordDialog::showFile()
{
    m_fileLabel->setText(m_fileLabel->fontMetrics().elidedText(m_file, Qt::ElideMiddle, m_fileLabel->width()));
}

FilePasswordAnswer FilePasswordDialog::askFilePassword(AppContext& ctx, QWidget* owner, const QString& file,
                                                       const QString& question)
{
    FilePasswordDialog dialog(ctx, file, question, owner);
    // The return code of exec is not used; the answer stored by whatever closed the dialog is
    // returned.
    dialog.exec();
    return dialog.result();
}
