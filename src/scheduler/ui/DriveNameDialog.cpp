/*
 * Asks for the volume label a medium must carry to start a backup when it is inserted, and whether
 * the destination then follows that medium. The tick box and the name field are kept in step.
 * Ticking the box colours the field and enables the adjust box, and unticking it clears the name.
 * Typing a name ticks the box, and emptying the field unticks it. m_loading keeps the text change
 * made by prepare from counting as typing. ask creates, fills and runs the dialog modally and
 * returns the choice only after OK.
 */
#include "scheduler/ui/DriveNameDialog.h"

#include "engine/AppContext.h"
#include "scheduler/ui/FieldColour.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DriveNameDialog::DriveNameDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"driveNameDialog"_s);
    setWindowTitle(ctx.tr(u"Datenträgername"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_useName =
        new QCheckBox(ctx.tr(u"&Backup starten bei Einlegen eines Datenträgers mit folgender Bezeichnung:"_s), this);
    m_useName->setObjectName(u"chkUseDriveName"_s);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"txtDriveName"_s);
    // Typing stops at MaxNameLength characters, and choice also cuts the text to that length.
    m_name->setMaxLength(MaxNameLength);
    // The filter recolours the field and selects its text when it gains focus.
    m_name->installEventFilter(this);
    m_adjustPath = new QCheckBox(ctx.tr(u"&Diesen Datenträger als Ziel für die Sicherung anwenden"_s), this);
    m_adjustPath->setObjectName(u"chkAdjustDestPath"_s);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cmdCancel"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(m_name, &QLineEdit::textChanged, this, &DriveNameDialog::nameEdited);
    connect(m_useName, &QCheckBox::toggled, this, &DriveNameDialog::useNameToggled);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_useName);
    layout->addWidget(m_name);
    layout->addWidget(m_adjustPath);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Starts with an empty name and the box unticked, which greys the field and disables the
    // adjust box.
    prepare(QString(), false, false);
}

void DriveNameDialog::prepare(const QString& name, bool ticked, bool adjustPath)
{
    // Set while filling so nameEdited ignores the setText below. Without it, a non-empty name
    // would tick the box even when ticked is false.
    m_loading = true;
    m_useName->setChecked(ticked);
    useNameToggled(ticked); // also when the box did not change
    // The name is set after useNameToggled has cleared it, so prepare("BACKUP", false, x) shows
    // BACKUP in a grey field with the box unticked.
    m_name->setText(name);
    m_adjustPath->setChecked(adjustPath);
    m_loading = false;
}

DriveNameDialog::Choice DriveNameDialog::choice() const
{
    // With the box ticked and "USB" typed, this gives {"USB", adjust box state}. With the box
    // unticked, the name is empty whatever the field shows, while the adjust state is still
    // returned.
    return {.driveName = m_useName->isChecked() ? m_name->text().left(MaxNameLength) : QString(),
            .adjustPath = m_adjustPath->isChecked()};
}

std::optional<DriveNameDialog::Choice> DriveNameDialog::ask(AppContext& ctx, QWidget* owner, const QString& name,
                                                            bool ticked, bool adjustPath)
{
    DriveNameDialog dialog(ctx, owner);
    dialog.prepare(name, ticked, adjustPath);
    // Any result other than Accepted, including closing the window, gives nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool DriveNameDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Focus makes the field window-coloured even while the box is unticked; the name only counts
    // once typing ticks the box.
    if (watched == m_name && event->type() == QEvent::FocusIn) {
        setFieldColour(m_name, FieldColour::Window);
        QTimer::singleShot(0, m_name, &QLineEdit::selectAll); // after the click that gave the focus
    }
    // Events are passed on unchanged; the filter only reacts to them.
    return QDialog::eventFilter(watched, event);
}

// A name typed ticks the box; emptied, it unticks it.
void DriveNameDialog::nameEdited(const QString& text)
{
    if (m_loading)
        return;
    // The colour is set here from the text, because the box's toggled signal fires only when its
    // state actually changes.
    setFieldColour(m_name, text.isEmpty() ? FieldColour::ButtonFace : FieldColour::Window);
    m_useName->setChecked(!text.isEmpty());
}

void DriveNameDialog::useNameToggled(bool ticked)
{
    setFieldColour(m_name, ticked ? FieldColour::Window : FieldColour::ButtonFace);
    // Unticking empties the name; the resulting text change reaches nameEdited, which then just
    // confirms the unticked state.
    if (!ticked)
        m_name->clear();
    // The adjust box can only be used while a required name is ticked.
    m_adjustPath->setEnabled(ticked);
}
