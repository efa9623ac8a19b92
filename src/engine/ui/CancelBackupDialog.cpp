/*
 * Builds the "Backup abbrechen" dialog in either of its forms: a question icon and a message label
 * above a button row that addChoice fills. Each button first records its answer in m_choice or
 * m_answer and then accepts. askCancelCopy and confirmStop build the dialog, run it modally and
 * read back the recorded answer. A dialog closed without a button therefore keeps the member
 * defaults, Continue and vb::No.
 */
#include "engine/ui/CancelBackupDialog.h"

#include "engine/AppContext.h"
#include "store/ui/YesNoCaption.h"
#include "util/ui/DialogIcon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CancelBackupDialog::CancelBackupDialog(AppContext& ctx, Mode mode, const QString& destinationFile, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"cancelBackupDialog"_s);
    setWindowTitle(ctx.tr(u"Backup abbrechen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    QLabel* icon = dialogIcon(this, QStyle::SP_MessageBoxQuestion);

    auto* text = new QLabel(this);
    text->setObjectName(u"lblText"_s);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Only the CancelCopy form names the file, set off by blank lines.
    if (mode == Mode::CancelCopy)
        text->setText(
            ctx.tr(u"Die Datei"_s) + u"\n\n"_s + destinationFile + u"\n\n"_s +
            ctx.tr(u"ist noch nicht zu Ende geschrieben. Möchten Sie die Datei löschen, oder zu Ende schreiben?"_s));
    else
        text->setText(ctx.tr(u"Sind Sie sicher, dass Sie den Backup-Vorgang abbrechen möchten?"_s));
    // Keeps wrapped lines about 60 average characters wide.
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 60);

    auto* message = new QHBoxLayout;
    message->addWidget(icon);
    message->addWidget(text, 1);

    m_buttonRow = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first, so buttons added later line up on the right.
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addWidget(m_buttonRow);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (mode == Mode::CancelCopy) {
        addChoice(u"cmdDelete"_s, ctx.tr(u"Datei &löschen"_s), [this] { m_choice = CancelCopyChoice::DeleteFile; });
        addChoice(u"cmdFinish"_s, ctx.tr(u"&Zu Ende schreiben"_s), [this] {
            m_choice = CancelCopyChoice::FinishFile;
        })->setDefault(true);
        addChoice(u"cmdContinue"_s, ctx.tr(u"&Fortfahren"_s), [this] { m_choice = CancelCopyChoice::Continue; });
    } else {
        addChoice(u"cmdYes"_s, yesNoCaption(ctx.translator, true), [this] { m_answer = vb::Yes; })->setDefault(true);
        addChoice(u"cmdNo"_s, yesNoCaption(ctx.translator, false), [this] { m_answer = vb::No; });
    }
}

QPushButton* CancelBackupDialog::addChoice(const QString& objectName, const QString& caption,
                                           const std::function<void()>& onClick)
{
    auto* button = new QPushButton(caption, m_buttonRow);
    button->setObjectName(objectName);
    // Without auto-default, focus moving between buttons does not move the default away from the
    // one chosen.
    button->setAutoDefault(false);
    m_buttonRow->layout()->addWidget(button);
    // onClick is copied into the slot, because the caller's function object is a temporary.
    connect(button, &QPushButton::clicked, this, [this, onClick] {
        onClick();
        // The answer is recorded before accept, so it is set once exec returns.
        accept();
    });
    return button;
}

CancelCopyChoice CancelBackupDialog::askCancelCopy(AppContext& ctx, QWidget* owner, const QString& destinationFile)
{
    CancelBackupDialog dialog(ctx, Mode::CancelCopy, destinationFile, owner);
    dialog.exec();
    return dialog.choice();
}

int CancelBackupDialog::confirmStop(AppContext& ctx, QWidget* owner)
{
    CancelBackupDialog dialog(ctx, Mode::ConfirmStop, QString(), owner);
    dialog.exec();
    return dialog.answer();
}
