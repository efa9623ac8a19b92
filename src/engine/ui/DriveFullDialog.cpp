/*
 * Shows the disk-full question with the file shortened to fit, and three buttons. Retry and quit
 * record their answer and accept. The free-up button only opens the mount point through the
 * injected openFolder and keeps the dialog open. ask builds the dialog with an opener based on
 * QDesktopServices, runs it modally and returns the recorded answer, which stays GoOn when the
 * dialog is closed otherwise.
 */
#include "engine/ui/DriveFullDialog.h"

#include "engine/AppContext.h"
#include "util/ui/DialogIcon.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DriveFullDialog::DriveFullDialog(AppContext& ctx, const DriveFullQuestion& question,
                                 std::function<bool(const QString&)> openFolder, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"driveFullDialog"_s);
    setWindowTitle(question.title);
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QLabel* icon = dialogIcon(this, QStyle::SP_MessageBoxCritical);

    auto* message = new QLabel(this);
    message->setObjectName(u"lblMessage"_s);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The same pixel width serves as the label's minimum and as the width the path is shortened
    // to.
    const int width = message->fontMetrics().averageCharWidth() * 60;
    message->setMinimumWidth(width);
    // A long path is shortened in its middle, where it tells the least.
    DriveFullQuestion shown = question;
    // Only the shown copy is shortened; the question itself keeps the full mount point used by the
    // free-up button.
    shown.file = message->fontMetrics().elidedText(question.file, Qt::ElideMiddle, width);
    message->setText(shown.text());

    const auto button = [this](const QString& name, const QString& caption) {
        auto* made = new QPushButton(caption, this);
        made->setObjectName(name);
        made->setAutoDefault(false);
        return made;
    };
    // Makes one slot per answer that records it and closes the dialog.
    const auto answering = [this](DriveFullAnswer answer) {
        return [this, answer] {
            m_answer = answer;
            accept();
        };
    };
    QPushButton* retry = button(u"cmdRetry"_s, ctx.tr(u"&Wiederholen"_s));
    retry->setDefault(true);
    connect(retry, &QPushButton::clicked, this, answering(DriveFullAnswer::Retry));
    QPushButton* freeUp = button(u"cmdFreeUpSpace"_s, ctx.tr(u"&Speicher freimachen"_s));
    // This slot never accepts; the question is captured by value and the opener is moved in, while
    // ctx is held by reference and must outlive the dialog.
    connect(freeUp, &QPushButton::clicked, this, [&ctx, question, openFolder = std::move(openFolder)] {
        // A folder that could not be opened is reported in a message box over the still open
        // dialog.
        if (!openFolder(question.mountPoint))
            ctx.ui.messageBox(ctx.tr(u"Der Ordner %1 konnte nicht geöffnet werden."_s, {question.mountPoint}),
                              vb::Exclamation, question.title);
    });
    QPushButton* quit = button(u"cmdQuit"_s, ctx.tr(u"&Beenden"_s));
    connect(quit, &QPushButton::clicked, this, answering(DriveFullAnswer::Stop));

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
    // Opens the folder as a local file URL with the desktop's default handler.
    DriveFullDialog dialog(
        ctx, question, [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
        owner);
    dialog.exec();
    return dialog.answer();
}
