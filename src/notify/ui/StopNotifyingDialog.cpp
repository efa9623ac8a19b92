/*
 * Lists failed files with check boxes and puts the ticked ones onto the notification list when
 * confirmed. Rows start ticked and selected as each entry's ticked flag says, and ticking a row
 * also selects it. The confirm button hands the ticked files to NotificationList::addFiles. The
 * dialog closes, keeping them for chosenFiles(), only when that call succeeds. stopNotifying wraps
 * construction, exec and that result.
 */
#include "notify/ui/StopNotifyingDialog.h"

#include "engine/ShowMessage.h"
#include "notify/NotificationList.h"
#include "engine/AppContext.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StopNotifyingDialog::StopNotifyingDialog(AppContext& ctx, const QList<Entry>& entries, QWidget* parent)
    : QDialog(parent), m_ctx(ctx)
{
    setObjectName(u"stopNotifyingDialog"_s);
    setWindowTitle(ctx.tr(u"Benachrichtigungen aufheben"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    auto* text = new QLabel(
        ctx.tr(
            u"Über Dateien, die Sie hier auswählen, werden Sie zukünftig nicht mehr benachrichtigt, wenn diese fehlerhaft kopiert wurden, bzw. nicht kopiert wurden."_s),
        this);
    text->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lvwDateien"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Extended selection lets several rows be marked for the select-all button. When more than one
    // row is selected, that button ticks only the selected rows.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({ctx.tr(u"Datei"_s)});
    for (const Entry& entry : entries) {
        auto* item = new QTreeWidgetItem(m_list, QStringList{entry.file});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.ticked ? Qt::Checked : Qt::Unchecked);
        item->setSelected(entry.ticked);
    }
    // Ticking a row selects it; unticking leaves the selection as it is.
    connect(m_list, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem* item, int) {
        if (item->checkState(0) == Qt::Checked)
            item->setSelected(true);
    });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* all = buttons->addButton(ctx.tr(u"&Alle auswählen"_s), QDialogButtonBox::ActionRole);
    all->setObjectName(u"cmdAlleAuswaehlen"_s);
    QPushButton* ok =
        buttons->addButton(ctx.tr(u"&Benachrichtigung über diese Dateien aufheben"_s), QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(ctx.tr(u"Abbre&chen"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cmdAbbrechen"_s);
    connect(all, &QPushButton::clicked, this, &StopNotifyingDialog::tickSelected);
    connect(ok, &QPushButton::clicked, this, &StopNotifyingDialog::addToList);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    // About 80 average characters wide and 20 text lines high, measured in the dialog's font.
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 20);
}

// Ticks the selected entries, or every entry when at most one is selected.
void StopNotifyingDialog::tickSelected()
{
    // With no row or one row selected, the button ticks every row. For example, 1 of 5 selected
    // ticks all 5, while 3 of 5 selected ticks just those 3.
    const bool all = m_list->selectedItems().size() <= 1;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (all || item->isSelected())
            item->setCheckState(0, Qt::Checked);
    }
}

// Gathers the ticked rows by check state, not by selection, in list order.
void StopNotifyingDialog::addToList()
{
    QStringList files;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            files << m_list->topLevelItem(i)->text(0);
    }
    // When the list refuses the files, a message is shown and the dialog stays open with nothing
    // recorded, so the user can untick files and try again.
    if (!NotificationList::addFiles(m_ctx, files)) {
        MessageRequest request;
        request.text = u"Bereits zu viele Dateien sind in der Liste der nicht mehr zu benachrichtigenden Dateien."_s;
        request.buttons = vb::Information;
        showMessage(m_ctx, request);
        return;
    }
    // Stored before accept(), so chosenFiles() already holds them when exec() returns.
    m_chosen = files;
    accept();
}

QStringList StopNotifyingDialog::stopNotifying(AppContext& ctx, QWidget* owner, const QList<Entry>& entries)
{
    StopNotifyingDialog dialog(ctx, entries, owner);
    // A cancelled or closed dialog answers an empty list, even if files were ticked.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFiles();
}
