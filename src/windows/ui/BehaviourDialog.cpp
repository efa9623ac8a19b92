/*
 * Builds a fixed-size dialog of four check boxes in three framed groups and fills them from the
 * shared settings, both when it is built and after a reset. The settings are written back only
 * through OK, which passes the four writes to saveSettings as one callback. The dialog closes only
 * when that call reports success, so a failed save keeps it open with the user's choices. Reset
 * goes through resetSettings and reloads the boxes, Cancel closes without writing, and showDialog
 * runs the dialog modally.
 */
#include "windows/ui/BehaviourDialog.h"

#include "engine/SettingsReset.h"
#include "store/ui/SaveSettings.h"
#include "engine/AppContext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The box is parented to the frame and appended to the frame's layout, so the frame must already
// have one; addFrame gives every frame a vertical layout.
QCheckBox* addCheckBox(QGroupBox* frame, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, frame);
    box->setObjectName(name);
    frame->layout()->addWidget(box);
    return box;
}

// The frame is created without a parent; adding it to the dialog's layout makes the dialog its
// parent and owner.
QGroupBox* addFrame(QVBoxLayout* layout, const QString& caption)
{
    auto* frame = new QGroupBox(caption);
    frame->setLayout(new QVBoxLayout);
    layout->addWidget(frame);
    return frame;
}
} // namespace

BehaviourDialog::BehaviourDialog(AppContext& ctx, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ctx(ctx)
{
    setObjectName(u"behaviourDialog"_s);
    setWindowTitle(ctx.tr(u"Programm-Verhalten"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    auto* layout = new QVBoxLayout(this);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QGroupBox* fraGeneral = addFrame(layout, ctx.tr(u"Allgemein"_s));
    m_chkShowMessage = addCheckBox(fraGeneral, u"chkShowMessage"_s,
                                   ctx.tr(u"&Nach Sicherung eine Meldung auf dem Bildschirm anzeigen"_s));
    QGroupBox* fraEject = addFrame(layout, ctx.tr(u"Datenträger am Ende der Datensicherung auswerfen:"_s));
    m_chkEjectCD = addCheckBox(fraEject, u"chkEjectCD"_s, ctx.tr(u"&CD/DVD/Blu-Ray"_s));
    m_chkEjectTape = addCheckBox(fraEject, u"chkEjectTape"_s, ctx.tr(u"&Tape"_s));
    QGroupBox* fraCompression = addFrame(layout, ctx.tr(u"&Hardware-Kompression:"_s));
    m_chkTapeCompression = addCheckBox(fraCompression, u"chkTapeHWCompression"_s, ctx.tr(u"&Tape"_s));

    auto* buttons = new QDialogButtonBox(this);
    // Reset is not auto-default, so pressing Enter goes to OK, the default button, and never
    // triggers a reset.
    QPushButton* cmdReset = buttons->addButton(ctx.tr(u"&Reset..."_s), QDialogButtonBox::ResetRole);
    cmdReset->setObjectName(u"cmdReset"_s);
    cmdReset->setAutoDefault(false);
    QPushButton* cmdOK = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setDefault(true);
    QPushButton* cmdCancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    connect(cmdReset, &QPushButton::clicked, this, &BehaviourDialog::resetClicked);
    connect(cmdOK, &QPushButton::clicked, this, &BehaviourDialog::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Loading has to come last because it fills the four boxes created above.
    loadSettings();
}

void BehaviourDialog::loadSettings()
{
    const Settings& settings = m_ctx.settings;
    // The setting holds the opposite: show the message only after a run with worse messages.
    m_chkShowMessage->setChecked(!settings.isOn(Setting::MessageWindowOnlyAtWarnings));
    m_chkEjectCD->setChecked(settings.isOn(Setting::EjectDisc));
    m_chkEjectTape->setChecked(settings.isOn(Setting::EjectTape));
    m_chkTapeCompression->setChecked(settings.isOn(Setting::TapeCompression));
}

void BehaviourDialog::okClicked()
{
    Settings& settings = m_ctx.settings;
    // All four writes happen inside the callback given to saveSettings; when it returns false the
    // dialog stays open and nothing is accepted.
    const bool saved = saveSettings(m_ctx, [&] {
        settings.setOn(Setting::MessageWindowOnlyAtWarnings, !m_chkShowMessage->isChecked());
        settings.setOn(Setting::EjectDisc, m_chkEjectCD->isChecked());
        settings.setOn(Setting::EjectTape, m_chkEjectTape->isChecked());
        settings.setOn(Setting::TapeCompression, m_chkTapeCompression->isChecked());
    });
    if (saved)
        accept();
}

// When resetSettings returns false the boxes keep whatever the user has already ticked.
void BehaviourDialog::resetClicked()
{
    // After the reset the dialog shows the defaults.
    if (resetSettings(m_ctx))
        loadSettings();
}

void BehaviourDialog::showDialog(AppContext& ctx, QWidget* owner)
{
    // The dialog lives on the stack; exec blocks until it closes, and the dialog is destroyed on
    // return.
    BehaviourDialog dialog(ctx, owner);
    dialog.exec();
}
