/*
 * Asks whether a destination should follow its medium by label, offering an editable label limited
 * in both characters and bytes. The edit slot trims any text that does not fit the byte limit.
 * Confirm refuses an empty label and otherwise records it before accepting. destinationFor first
 * asks driveLabelOffer whether the question applies, then runs the dialog modally and stores the
 * "don't show" choice. It applies the chosen label and returns the labelled destination, or the
 * original one in every other case.
 */
#include "engine/ui/DriveLabelQuestionDialog.h"

#include "engine/AppContext.h"
#include "store/Setting.h"
#include "store/ui/YesNoCaption.h"
#include "util/ui/DialogIcon.h"
#include "util/ui/TextBoxFocusRule.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DriveLabelQuestionDialog::DriveLabelQuestionDialog(AppContext& ctx, const DriveLabelOffer& offer, QWidget* parent)
    : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"driveLabelQuestionDialog"_s);
    setWindowTitle(ctx.tr(u"Auf den Namen des Datenträgers achten?"_s));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QLabel* icon = dialogIcon(this, QStyle::SP_DriveHDIcon);

    auto* message = new QLabel(this);
    message->setObjectName(u"lblMessage"_s);
    message->setWordWrap(true);
    message->setText(ctx.tr(
        u"Wenn %Productname% auf den Namen des Datenträgers achtet, anstatt auf den Laufwerksbuchstaben %1, dann "
        u"läuft die Sicherung auch dann noch problemlos, wenn in Ihrem System später einmal die "
        u"Laufwerksbuchstaben ändern werden.[newline][newline]Soll auf den Namen des Datenträgers geachtet werden?"_s,
        {offer.mountPoint}));
    message->setMinimumWidth(message->fontMetrics().averageCharWidth() * 60);

    auto* caption = new QLabel(ctx.tr(u"&Name des Datenträgers:"_s), this);
    caption->setObjectName(u"Label1"_s);
    // m_label is kept so that confirm and the edit slot can read and mark it.
    m_label = new QLineEdit(this);
    m_label->setObjectName(u"txtDriveName"_s);
    // The label ends at the first "]" of the destination: it cannot hold one.
    m_label->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[^\\]]*"_s), m_label));
    // setMaxLength counts characters; the byte limit is enforced in the edit slot below.
    m_label->setMaxLength(offer.limit.length);
    m_label->setText(offer.label);
    caption->setBuddy(m_label);
    // textEdited fires only on user edits, so the setText below cannot call this slot again; the
    // text is taken by value to be trimmed locally.
    connect(m_label, &QLineEdit::textEdited, this, [this, limit = offer.limit](QString text) {
        // Removes the error mark a refused confirm may have left.
        TextBoxFocusRule::clearError(m_label);
        // A limit in bytes: characters beyond one byte count more.
        if (!limit.fits(text)) {
            // Chops one character at a time from the end until the limit accepts the text.
            while (!limit.fits(text))
                text.chop(1);
            m_label->setText(text);
        }
    });
    TextBoxFocusRule::install(this);

    m_dontShow = new QCheckBox(ctx.tr(u"&Diese Meldung nicht mehr zeigen"_s), this);
    m_dontShow->setObjectName(u"chkDontShowNoMore"_s);

    auto* yes = new QPushButton(yesNoCaption(ctx.translator, true), this);
    yes->setObjectName(u"cmdFinishWriting"_s);
    yes->setDefault(true);
    // "Ja" goes through confirm, which may keep the dialog open.
    connect(yes, &QPushButton::clicked, this, &DriveLabelQuestionDialog::confirm);
    auto* no = new QPushButton(yesNoCaption(ctx.translator, false), this);
    no->setObjectName(u"cmdCancel"_s);
    no->setAutoDefault(false);
    // "Nein" rejects with no label recorded, so chosenLabel stays empty.
    connect(no, &QPushButton::clicked, this, &QDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(message);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(caption);
    labelRow->addWidget(m_label, 1);
    text->addLayout(labelRow);
    text->addWidget(m_dontShow);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool DriveLabelQuestionDialog::dontShowAgain() const
{
    return m_dontShow->isChecked();
}

void DriveLabelQuestionDialog::confirm()
{
    // Surrounding whitespace is dropped, so a label of spaces only counts as empty.
    const QString label = m_label->text().trimmed();
    if (label.isEmpty()) {
        m_ctx.ui.messageBox(m_ctx.tr(u"Bitte geben Sie einen Namen an!"_s), vb::Critical, windowTitle());
        m_label->setFocus();
        TextBoxFocusRule::markError(m_label);
        // The dialog stays open, with focus and an error mark on the field.
        return;
    }
    m_chosen = label;
    accept();
}

QString DriveLabelQuestionDialog::destinationFor(AppContext& ctx, QWidget* owner, const QString& destination)
{
    const std::optional<DriveLabelOffer> offer = driveLabelOffer(ctx, destination);
    // No offer means no dialog and the destination unchanged.
    if (!offer)
        return destination;
    DriveLabelQuestionDialog dialog(ctx, *offer, owner);
    dialog.exec();
    // The "don't show" choice is saved whatever the answer, even when the dialog is closed.
    if (dialog.dontShowAgain())
        ctx.settings.setOn(Setting::DriveNameChange, true);
    if (!dialog.chosenLabel())
        return destination;
    const QString label = applyDriveLabel(ctx, *offer, *dialog.chosenLabel());
    // An empty result from applyDriveLabel falls back to the destination as given.
    return label.isEmpty() ? destination : labelledDestination(label, *offer);
}
