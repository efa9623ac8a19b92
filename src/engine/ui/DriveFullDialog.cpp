#include "engine/ui/DriveFullDialog.h"

#include "engine/AppContext.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DriveFullDialog::DriveFullDialog(AppContext& ctx, const DriveFullQuestion& question,
                                 std::function<bool(const QString&)> openFolder, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"frmDriveFull"_s);
    setWindowTitle(question.title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* message = new QLabel(this);
    message->setObjectName(u"lblMessage"_s);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int width = message->fontMetrics().averageCharWidth() * 60;
    message->setMinimumWidth(width);
    // A long path is shortened in its middle, where it tells the least.
    DriveFullQuestion shown = question;
    shown.file = message->fontMetrics().elidedText(question.file, Qt::ElideMiddle, width);
    message->setText(shown.text());

    auto* retry = new QPushButton(ctx.tr(u"&Wiederholen"_s), this);
    retry->setObjectName(u"cmdRetry"_s);
    retry->setDefault(true);
    connect(retry, &QPushButton::clicked, this, [this] {
        m_answer = DriveFullAnswer::Retry;
        accept();
    });
    auto* freeUp = new QPushButton(ctx.tr(u"&Speicher freimachen"_s), this);
    freeUp->setObjectName(u"cmdFreeUpSpace"_s);
    freeUp->setAutoDefault(false);
    connect(freeUp, &QPushButton::clicked, this, [&ctx, question, openFolder = std::move(openFolder)] {
        if (!openFolder(question.mountPoint))
            ctx.ui.messageBox(ctx.tr(u"Der Ordner %1 konnte nicht geöffnet werden."_s, {question.mountPoint}),
                              vb::Exclamation, question.title);
    });
    auto* quit = new QPushButton(ctx.tr(u"&Beenden"_s), this);
    quit->setObjectName(u"cmdQuit"_s);
    quit->setAutoDefault(false);
    connect(quit, &QPushButton::clicked, this, [this] {
        m_answer = DriveFullAnswer::Stop;
        accept();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(retry);
    buttons->addWidget(freeUp);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

DriveFullAnswer DriveFullDialog::ask(AppContext& ctx, QWidget* owner, const DriveFullQuestion& question)
{
    DriveFullDialog dialog(
        ctx, question, [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
        owner);
    dialog.exec();
    return dialog.answer();
}
