/*
 * Builds the mail settings dialog with two views over the same values: a simple one with a single
 * address field and an extended one with every setting. setExpanded copies the recipients between
 * the two address fields whenever the view switches. okClicked does the same copy before saving
 * while the simple view is showing, so saveValues can read the extended fields alone. Values come
 * from MailSettings::load when the dialog opens and are written through saveSettings on OK, after
 * which an edited recipient list may clear a job's own recipient.
 */
#include "mail/ui/EmailOptionsDialog.h"

#include "engine/AppContext.h"
#include "mail/MailEncodings.h"
#include "mail/MailSettings.h"
#include "store/ui/SaveSettings.h"
#include "store/ui/TranslateForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Appends a caption and a line edit as a new row below the existing ones. The label is named "lbl"
// plus the field name and is the field's buddy, so the caption's access key focuses the field.
QLineEdit* addField(QGridLayout* grid, const QString& name, const QString& caption)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    auto* label = new QLabel(caption);
    label->setObjectName(u"lbl"_s + name);
    label->setBuddy(field);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

QCheckBox* addCheckBox(QGridLayout* grid, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    // Spans both columns so the check box lines up under the captions and fields above it.
    grid->addWidget(box, grid->rowCount(), 0, 1, 2);
    return box;
}
} // namespace

EmailOptionsDialog::EmailOptionsDialog(AppContext& ctx, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ctx(ctx)
{
    setObjectName(u"emailOptionsDialog"_s);
    setWindowTitle(ctx.tr(u"Email-Optionen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    auto* layout = new QVBoxLayout(this);
    // With the fixed size constraint the dialog shrinks or grows to fit whichever view is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_simpleView = new QWidget(this);
    m_simpleView->setObjectName(u"simpleView"_s);
    auto* simple = new QGridLayout(m_simpleView);
    simple->setContentsMargins({});
    m_txtEmail = addField(simple, u"txtEmail"_s, ctx.tr(u"&Email-Adresse:"_s));
    auto* note = new QLabel(
        ctx.tr(u"Falls die Email nicht ankommt, sollten Sie unter \"Erweitert\" die SMTP-Daten erfassen."_s));
    note->setObjectName(u"lblNote"_s);
    note->setWordWrap(true);
    simple->addWidget(note, simple->rowCount(), 0, 1, 2);
    layout->addWidget(m_simpleView);

    m_extendedView = new QWidget(this);
    m_extendedView->setObjectName(u"extendedView"_s);
    auto* extended = new QGridLayout(m_extendedView);
    extended->setContentsMargins({});
    m_textFrom = addField(extended, u"textFrom"_s, ctx.tr(u"&Absender:"_s));
    m_textTo = addField(extended, u"textTo"_s, ctx.tr(u"&Empfänger:"_s));
    m_lstCharset = new QComboBox;
    m_lstCharset->setObjectName(u"lstCharset"_s);
    auto* charsetLabel = new QLabel(ctx.tr(u"&Codierung:"_s));
    charsetLabel->setBuddy(m_lstCharset);
    const int charsetRow = extended->rowCount();
    extended->addWidget(charsetLabel, charsetRow, 0);
    extended->addWidget(m_lstCharset, charsetRow, 1);
    m_textServer = addField(extended, u"textServer"_s, ctx.tr(u"&SMTP-Server:"_s));
    m_chkAuth = addCheckBox(extended, u"chkAuth"_s, ctx.tr(u"Se&rver erfordert Authentifizierung"_s));
    m_textUser = addField(extended, u"textUser"_s, ctx.tr(u"&Benutzername:"_s));
    m_textPassword = addField(extended, u"textPassword"_s, ctx.tr(u"&Passwort:"_s));
    m_textPassword->setEchoMode(QLineEdit::Password);
    m_chkSSL = addCheckBox(extended, u"chkSSL"_s, ctx.tr(u"Ser&ver erfordert sichere Verbindung (SSL)"_s));
    layout->addWidget(m_extendedView);

    auto* buttons = new QDialogButtonBox(this);
    m_cmdExpand = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    m_cmdExpand->setObjectName(u"cmdExpand"_s);
    // Not auto-default, so Enter in a field triggers OK instead of switching the view.
    m_cmdExpand->setAutoDefault(false);
    QPushButton* cmdOK = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setDefault(true);
    QPushButton* cmdCancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    layout->addWidget(buttons);

    for (int index = 0; index < MailEncodings::count(); ++index)
        m_lstCharset->addItem(MailEncodings::at(index).label.toString());
    // This stays selected when the stored encoding is outside the list, as loadValues applies only
    // an index in range.
    m_lstCharset->setCurrentIndex(MailEncodings::FirstShownIndex);

    connect(m_cmdExpand, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
    connect(cmdOK, &QPushButton::clicked, this, &EmailOptionsDialog::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_chkAuth, &QCheckBox::toggled, this, &EmailOptionsDialog::arrange);
    for (QLineEdit* recipients : {m_txtEmail, m_textTo})
        connect(recipients, &QLineEdit::textEdited, this, [this] { m_recipientsEdited = true; });

    // Values are loaded before setExpanded, which then finds m_expanded false and copies nothing,
    // only setting visibility and the button caption. Access keys are checked last, once all
    // captions exist.
    loadValues();
    setExpanded(false);
    validateAccessKeys(this);
}

void EmailOptionsDialog::loadValues()
{
    const MailSettings mail = MailSettings::load(m_ctx.registry);
    m_textFrom->setText(mail.from);
    m_textTo->setText(mail.to);
    // The simple view shows the whole recipient list, commas included.
    m_txtEmail->setText(mail.to);
    m_textServer->setText(mail.server);
    m_textUser->setText(mail.user);
    m_textPassword->setText(mail.password);
    if (mail.encoding >= 0 && mail.encoding < MailEncodings::count())
        m_lstCharset->setCurrentIndex(mail.encoding);
    m_chkAuth->setChecked(mail.authenticate);
    m_chkSSL->setChecked(mail.secure);
    m_recipientsEdited = false;
    arrange();
}

void EmailOptionsDialog::setExpanded(bool expanded)
{
    if (expanded && !m_expanded) {
        // When expanding, the single address becomes the recipients, and also the sender when none
        // is set. When collapsing, the recipients are copied back.
        m_textTo->setText(m_txtEmail->text());
        if (m_textFrom->text().isEmpty())
            m_textFrom->setText(m_txtEmail->text());
    } else if (!expanded && m_expanded) {
        m_txtEmail->setText(m_textTo->text());
    }
    m_expanded = expanded;
    m_simpleView->setVisible(!expanded);
    m_extendedView->setVisible(expanded);
    const QString caption = m_ctx.tr(u"&Erweitert"_s);
    m_cmdExpand->setText(expanded ? u"<<< "_s + caption : caption + u" >>>"_s);
    // The caption changes with every switch, so its access key is checked again.
    checkAccessKey(this, m_cmdExpand);
}

void EmailOptionsDialog::arrange()
{
    const bool authenticate = m_chkAuth->isChecked();
    m_textUser->setEnabled(authenticate);
    // User and password can be edited only with authentication on, yet their values are still
    // saved when it is off.
    m_textPassword->setEnabled(authenticate);
}

bool EmailOptionsDialog::saveValues()
{
    MailSettings mail;
    mail.from = m_textFrom->text();
    mail.to = m_textTo->text();
    mail.server = m_textServer->text();
    mail.user = m_textUser->text();
    mail.password = m_textPassword->text();
    mail.encoding = m_lstCharset->currentIndex();
    mail.authenticate = m_chkAuth->isChecked();
    mail.secure = m_chkSSL->isChecked();
    // When saving fails nothing else happens, and the dialog stays open.
    if (!saveSettings(m_ctx, [&] { mail.save(m_ctx.registry); }))
        return false;
    // Only a user edit of the recipients clears a job's own recipient, so OK with unchanged
    // recipients leaves the job alone.
    if (m_recipientsEdited)
        dropOtherJobRecipient(m_ctx.job, mail.to);
    return true;
}

void EmailOptionsDialog::okClicked()
{
    // In the simple view the extended fields may still hold older values, so the address is copied
    // over first, as expanding would.
    if (!m_expanded) {
        m_textTo->setText(m_txtEmail->text());
        if (m_textFrom->text().isEmpty())
            m_textFrom->setText(m_txtEmail->text());
    }
    if (saveValues())
        accept();
}

void EmailOptionsDialog::showDialog(AppContext& ctx, QWidget* owner)
{
    EmailOptionsDialog dialog(ctx, owner);
    dialog.exec();
}
