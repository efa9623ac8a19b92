/*
 * Lists the automatic-backup definitions with a checkbox for each one's activity and buttons to
 * add, edit, start and delete them. Each change rereads the definitions through refillFromFile(),
 * which keeps the selection by Id. List items carry the Id in IdRole, and findDefinition() moves
 * the shared ctx.autoBackups cursor to that row before a field is changed. Changes are saved as
 * the user's and passed to announceAutoBackupChange(). Closing the dialog registers the auto start
 * and stores the notify choice.
 */
#include "scheduler/ui/AutoBackupListDialog.h"

#include "engine/AppContext.h"
#include "engine/BackupSet.h"
#include "engine/ShowMessage.h"
#include "platform/ProcessControl.h"
#include "scheduler/AutoBackupChange.h"
#include "scheduler/AutoBackupDefinitions.h"
#include "scheduler/AutoStartRegistration.h"
#include "scheduler/ui/ScheduleEditorDialog.h"
#include "store/Recordset.h"
#include "store/ui/HelpPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace col = AutoBackupColumn;

namespace {
// Item data of column 0 that holds the definition's Id; 0 stands for no selection.
constexpr int IdRole = Qt::UserRole;

// Moves table to the definition of this Id; false (at Eof) when there is none.
bool findDefinition(Recordset& table, qint64 id)
{
    // Moves the shared cursor itself, so callers read and write the found row through table
    // directly.
    for (table.moveFirst(); !table.eof(); table.moveNext()) {
        if (table.field(col::Id).toLongLong() == id)
            return true;
    }
    return false;
}
} // namespace

AutoBackupListDialog::AutoBackupListDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx),
      m_program(QCoreApplication::applicationFilePath())
{
    setObjectName(u"autoBackupListDialog"_s);
    setWindowTitle(ctx.tr(u"Automatische Datensicherungen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lstAutoBackups"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ctx.tr(u"Auftrag"_s), ctx.tr(u"Beschreibung"_s)});
    // Clickable headers without an indicator: sorting stays off, showing the file's order, until
    // the first click.
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &AutoBackupListDialog::sortByColumn);
    // Also sent by setCheckState while the list is filled; m_loading makes activeToggled ignore
    // those.
    connect(m_list, &QTreeWidget::itemChanged, this, &AutoBackupListDialog::activeToggled);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &AutoBackupListDialog::updateButtons);
    // Queued: refilling the list deletes the item whose signal is being sent.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &AutoBackupListDialog::editDefinition, Qt::QueuedConnection);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &AutoBackupListDialog::showRowMenu);

    auto* buttons = new QVBoxLayout;
    const auto addButton = [&](const QString& name, const QString& caption, void (AutoBackupListDialog::*slot)()) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
        return button;
    };
    addButton(u"cmdAdd"_s, ctx.tr(u"&Hinzufügen..."_s), &AutoBackupListDialog::addDefinition);
    m_edit = addButton(u"cmdEdit"_s, ctx.tr(u"&Bearbeiten"_s), &AutoBackupListDialog::editDefinition);
    // Enter in the list edits the selected definition.
    m_edit->setDefault(true);
    m_start = addButton(u"cmdStartNow"_s, ctx.tr(u"&Starten"_s), &AutoBackupListDialog::startNow);
    m_delete = addButton(u"cmdDelete"_s, ctx.tr(u"&Löschen"_s), &AutoBackupListDialog::deleteDefinition);
    buttons->addStretch(1);
    // Close goes through reject() and so through done(), like Esc and the title bar's close
    // button.
    QPushButton* close = addButton(u"cmdClose"_s, ctx.tr(u"S&chliessen"_s), &AutoBackupListDialog::reject);
    close->setAutoDefault(false);

    m_notify = new QCheckBox(ctx.tr(u"&Nach Sicherung eine Meldung auf dem Bildschirm anzeigen"_s), this);
    m_notify->setObjectName(u"chkImmerBenachrichtigen"_s);
    // The checkbox shows the inverse of the setting: checked means a message after every run, not
    // only after warnings.
    m_notify->setChecked(!ctx.settings.isOn(Setting::MessageWindowOnlyAtWarnings));

    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_notify);
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 20);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this,
            [this] { openHelpPage(m_ctx, u"qshelp_autobackups.htm"_s); });

    refillFromFile();
}

void AutoBackupListDialog::refillFromFile()
{
    // Read before clear(), which drops the selection.
    const qint64 selected = selectedId();
    m_loading = true;
    m_list->clear();
    // Rereads the definitions, so the list shows what the file holds now.
    readAutoBackupsForEdit(m_ctx);
    QTreeWidgetItem* reselect = nullptr;
    for (auto row = m_ctx.autoBackups->clone(); !row->eof(); row->moveNext()) {
        auto* item = new QTreeWidgetItem(
            m_list, {titleOfJob(row->field(col::File).toString()), row->field(col::Description).toString()});
        item->setData(0, IdRole, row->field(col::Id).toLongLong());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row->field(col::bActive).toBool() ? Qt::Checked : Qt::Unchecked);
        if (item->data(0, IdRole).toLongLong() == selected)
            reselect = item;
    }
    // With nothing selected before, the first row is selected; a selected definition that has gone
    // leaves no selection.
    if (!reselect && selected == 0)
        reselect = m_list->topLevelItem(0);
    m_list->setCurrentItem(reselect);
    m_loading = false;
    updateButtons();
}

qint64 AutoBackupListDialog::selectedId() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(0, IdRole).toLongLong();
}

void AutoBackupListDialog::updateButtons()
{
    const bool any = !m_list->selectedItems().isEmpty();
    m_edit->setEnabled(any);
    m_start->setEnabled(any);
    m_delete->setEnabled(any);
}

// The first click on a header sorts descending, the next ones turn the order round.
void AutoBackupListDialog::sortByColumn(int column)
{
    // Example: sorting descending on column 1 and a click on column 1 gives ascending; any other
    // state, including the first click or another column, gives descending.
    const bool descending = m_list->isSortingEnabled() && m_list->header()->sortIndicatorSection() == column &&
                            m_list->header()->sortIndicatorOrder() == Qt::DescendingOrder;
    m_list->header()->setSortIndicatorShown(true);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(column, descending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void AutoBackupListDialog::activeToggled(QTreeWidgetItem* item)
{
    if (m_loading)
        return;
    // Selects the toggled row so the buttons and the refill keep to it.
    m_list->setCurrentItem(item);
    Recordset& table = *m_ctx.autoBackups;
    // A definition no longer in the table is ignored; its checkbox keeps the new state until the
    // next refill.
    if (!findDefinition(table, item->data(0, IdRole).toLongLong()))
        return;
    table.setField(col::bActive, item->checkState(0) == Qt::Checked);
    saveAutoBackups(m_ctx, SaveBy::User);
    announceAutoBackupChange(m_ctx, m_program);
    QMetaObject::invokeMethod(this, &AutoBackupListDialog::refillFromFile, Qt::QueuedConnection); // item is in use
}

void AutoBackupListDialog::addDefinition()
{
    openEditor(0);
}

void AutoBackupListDialog::editDefinition()
{
    // Id 0 means nothing is selected; passed on, it would open the editor on a new definition.
    if (const qint64 id = selectedId(); id != 0)
        openEditor(id);
}

// The editor over the definition (0: a new one), then the list as the file holds it afterwards.
void AutoBackupListDialog::openEditor(qint64 id)
{
    ScheduleEditorDialog editor(m_ctx, id, this);
    // The editor gets the program and the current checkbox state, and the state is read back
    // whatever exec() returned.
    editor.setProgramFile(m_program);
    editor.setNotifyAfterRuns(m_notify->isChecked());
    editor.exec();
    m_notify->setChecked(editor.notifyAfterRuns());
    refillFromFile();
}

void AutoBackupListDialog::startNow()
{
    Recordset& table = *m_ctx.autoBackups;
    // The job runs in a separate process started with /start; nothing happens when the definition
    // is no longer in the table.
    if (findDefinition(table, selectedId()))
        ProcessControl::startDetached(m_program, {u"/start"_s, table.field(col::File).toString()});
}

void AutoBackupListDialog::deleteDefinition()
{
    const qint64 id = selectedId();
    if (id == 0)
        return;
    MessageRequest question;
    question.text = m_ctx.tr(u"Sind Sie sicher, dass Sie dieses Automatische Backup löschen möchten?"_s);
    question.buttons = vb::YesNo | vb::Question;
    // Any answer but Yes leaves the definition in place.
    if (showMessage(m_ctx, question) != vb::Yes)
        return;
    Recordset& table = *m_ctx.autoBackups;
    // The selected Id may no longer be in the table; then nothing is deleted.
    if (!findDefinition(table, id)) {
        MessageRequest request;
        request.text = u"Fehler beim Finden des Eintrages. Objekt kann nicht gelöscht werden."_s;
        request.buttons = vb::Critical;
        showMessage(m_ctx, request);
        return;
    }
    // Deletes the row that findDefinition left the cursor on.
    table.deleteRow();
    saveAutoBackups(m_ctx, SaveBy::User);
    // The list is refilled before the change is announced.
    refillFromFile();
    announceAutoBackupChange(m_ctx, m_program);
}

void AutoBackupListDialog::showRowMenu(const QPoint& position)
{
    QTreeWidgetItem* item = m_list->itemAt(position);
    if (!item)
        return;
    // Selects the row first, since deleteDefinition works on the selection.
    m_list->setCurrentItem(item);
    QMenu menu(this);
    const QAction* remove = menu.addAction(u"Löschen"_s);
    if (menu.exec(m_list->viewport()->mapToGlobal(position)) == remove)
        deleteDefinition();
}

void AutoBackupListDialog::keyPressEvent(QKeyEvent* event)
{
    // Delete removes the selected definition only while the list has focus; every other key keeps
    // the dialog's own handling, such as Esc closing it.
    if (event->key() == Qt::Key_Delete && m_list->hasFocus()) {
        deleteDefinition();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AutoBackupListDialog::done(int result)
{
    // Runs for every way the dialog closes, so the auto-start registration follows the definitions
    // as they were left and the notify choice is always stored.
    registerAutoStart(m_ctx, m_program);
    m_ctx.settings.setOn(Setting::MessageWindowOnlyAtWarnings, !m_notify->isChecked());
    QDialog::done(result);
}

void showAutoBackupList(AppContext& ctx, QWidget* parent)
{
    // Modal: returns when the dialog is closed.
    AutoBackupListDialog list(ctx, parent);
    list.exec();
}
