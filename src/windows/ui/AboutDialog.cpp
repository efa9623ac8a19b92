/*
 * Builds the about window: icon, bold product title, the version from the QV_VERSION macro, a
 * description, a clickable home page link, and OK and Systeminfo buttons. Captions go through
 * ctx.tr, and access keys are made unique once every widget exists. showAbout creates the dialog
 * on the stack and runs exec, so it is destroyed when it closes. Systeminfo only shows a message.
 */
#include "windows/ui/AboutDialog.h"

#include "engine/ShowMessage.h"
#include "engine/AppContext.h"
#include "windows/MakerPages.h"
#include "store/ui/TranslateForm.h"
#include "windows/ui/OpenFolderView.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AboutDialog::AboutDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"aboutDialog"_s);
    // Both parts are translated separately and joined with a space.
    setWindowTitle(ctx.tr(u"Info zu"_s) + u' ' + ctx.tr(u"%Productname%"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    auto* icon = new QLabel(this);
    // The same icon resource as the window icon, drawn at 64 by 64 pixels.
    icon->setPixmap(QIcon(u":/qvsafe/icons/qvsafe.svg"_s).pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(ctx.tr(u"%Productname%"_s), this);
    title->setObjectName(u"lblTitle"_s);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // The title gets a bold 12-point font derived from the label's own font.
    titleFont.setPointSize(12);
    title->setFont(titleFont);

    // QStringLiteral takes only a string literal, so QV_VERSION has to expand to one.
    auto* version = new QLabel(ctx.tr(u"Version"_s) + u' ' + QStringLiteral(QV_VERSION), this);
    version->setObjectName(u"lblVersion"_s);

    auto* description = new QLabel(ctx.tr(u"Programm für das Sichern von Daten auf Ihrem Computer."_s) + u"\n\n"_s +
                                       ctx.tr(u"Dieses Programm wird ohne jegliche Gewährleistung bereitgestellt."_s),
                                   this);
    description->setObjectName(u"lblDescription"_s);
    description->setWordWrap(true);

    auto* urlCaption = new QLabel(ctx.tr(u"URL:"_s), this);
    // The address is HTML-escaped before it goes into both the href and the shown text, since the
    // label shows the anchor as rich text.
    auto* url = new QLabel(u"<a href=\"%1\">%1</a>"_s.arg(MakerPages::Home.toHtmlEscaped()), this);
    url->setObjectName(u"lblURL"_s);
    // Without these flags the label would not emit linkActivated; the link is passed to
    // openFolderView instead of being opened by the label itself.
    url->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(url, &QLabel::linkActivated, this, [this](const QString& link) { openFolderView(m_ctx, link); });
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(urlCaption);
    urlRow->addWidget(url, 1);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(description);
    text->addLayout(urlRow);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(this);
    // OK is the default button, so Enter closes the window.
    QPushButton* ok = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    QPushButton* sysInfo = buttons->addButton(ctx.tr(u"&Systeminfo..."_s), QDialogButtonBox::ActionRole);
    sysInfo->setObjectName(u"cmdSysInfo"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(sysInfo, &QPushButton::clicked, this, &AboutDialog::sysInfoClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // SetFixedSize sizes the dialog to its layout's hint; the minimum width of the wrapped
    // description keeps that hint from becoming a narrow, tall text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    description->setMinimumWidth(360);
    // Runs last, after every captioned widget has been created.
    validateAccessKeys(this);
}

void AboutDialog::showAbout(AppContext& ctx, QWidget* owner)
{
    AboutDialog about(ctx, owner);
    about.exec();
}

void AboutDialog::sysInfoClicked()
{
    // Linux desktops have no common system information program to start.
    showMessage(m_ctx,
                {.text = m_ctx.tr(u"Systeminformationen sind momentan nicht verfügbar"_s), .buttons = vb::Information});
}
