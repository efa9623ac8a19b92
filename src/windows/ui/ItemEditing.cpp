/*
 * Drives one item editor dialog on behalf of the main window. load fills it from the job table, or
 * with new-item defaults. show resets its bookkeeping and runs it through m_show. store writes it
 * back and refreshes the list, and followRequest loops over the editor's previous, next and again
 * requests. Each public entry calls load, then show, then checks the source; an empty source means
 * the editor was closed (its reject clears the source), otherwise store and followRequest follow.
 * The dialog is created on first use and kept, which is what the silent addPath relies on.
 */
#include "windows/ui/ItemEditing.h"

#include "engine/AppContext.h"
#include "engine/ShowMessage.h"
#include "store/JobItems.h"
#include "windows/ItemToAdd.h"
#include "windows/PlainCopiesOffer.h"
#include "windows/ui/ItemEditorDialog.h"
#include "windows/ui/MainListView.h"
#include "windows/ui/RecordBinding.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

// The default m_show blocks in exec() until the editor closes, which lets the callers read the
// editor's result right after show.
ItemEditing::ItemEditing(AppContext& ctx, QWidget* owner, MainListView* list, RefreshList refresh)
    : m_ctx(ctx), m_owner(owner), m_list(list), m_refresh(std::move(refresh)),
      m_show([](ItemEditorDialog& editor) { editor.exec(); })
{
}

ItemEditing::~ItemEditing() = default;

ItemEditorDialog& ItemEditing::editor()
{
    // Created on first use with m_owner as its parent and then reused, so values that load does
    // not overwrite stay from the last use.
    if (!m_editor)
        m_editor = std::make_unique<ItemEditorDialog>(m_ctx, m_owner);
    return *m_editor;
}

void ItemEditing::setCheck(const QString& name, bool checked)
{
    // The box is looked up by object name; a name that matches no checkbox changes nothing.
    if (auto* box = editor().findChild<QCheckBox*>(name))
        box->setChecked(checked);
}

void ItemEditing::load(const QString& caption, qint32 itemId)
{
    ItemEditorDialog& form = editor();
    form.setWindowTitle(caption);
    // Every showing starts on the general tab.
    form.selectTab(u"allgemein"_s);
    form.m_listView = m_list;
    // For itemId 0 the lines below then overwrite the number, the active tick, the hidden
    // special-source boxes, the source and the destination with the values of a new item.
    loadFormFromRecord(m_ctx, &form, *m_ctx.job.table, itemId);
    if (itemId != 0)
        return;
    // A new item: active, an ordinary source, the destination used last.
    form.setItemNumber(0);
    setCheck(u"chkAktiv"_s, true);
    // "0" matches the value the editor's constructor puts in this hidden box for an ordinary
    // source.
    if (auto* kind = form.findChild<QLineEdit*>(u"txtSpecialSource"_s))
        kind->setText(u"0"_s);
    if (auto* additional = form.findChild<QLineEdit*>(u"txtAdditionalSourceInformation"_s))
        additional->clear();
    form.setSource(QString());
    form.setDestination(m_ctx.settings.text(Setting::LastItemFolder));
}

void ItemEditing::show(bool prefilled)
{
    ItemEditorDialog& form = editor();
    // The destination and the encryption tick as loaded are remembered. saveItem uses the old
    // destination to offer retargeting other items, and store offers plain-copy removal only when
    // encryption was switched on.
    form.m_oldDestination = form.destination();
    form.m_encryptedBefore = form.encrypted();
    form.arrangeWindow();
    // Cleared so that a request left over from the previous showing is not followed.
    form.m_command = EditorCommand::Nothing;
    // Values handed in (a dropped path, the command line) are the user's input: saving them must store them.
    form.m_dataChanged = prefilled;
    m_show(form);
}

qint32 ItemEditing::store()
{
    Recordset& table = *m_ctx.job.table;
    saveFormToRecord(m_editor.get(), table);
    // The table's current row after the save is the stored item; at eof the number is 0, and
    // followRequest then stops at once.
    const qint32 itemId = table.eof() ? 0 : table.field(JobColumn::IdBackup).toInt();
    m_ctx.job.changed = true;
    m_refresh(itemId);
    // Only a switch from unencrypted to encrypted leads to the offer, made for the job item with
    // the stored number.
    if (editor().encrypted() && !editor().m_encryptedBefore) {
        for (const JobItem& item : JobItems::readItems(table))
            if (item.idBackup == itemId)
                offerPlainCopyRemoval(m_ctx, item);
    }
    return itemId;
}

void ItemEditing::followRequest(qint32 itemId)
{
    // Each pass reopens the editor on the item asked for and stores it again. The loop ends when
    // the editor asks for nothing, there is no neighbour, the source comes back empty, or the
    // store yields no number.
    while (itemId > 0) {
        const EditorCommand request = editor().m_command;
        qint32 nextId = 0;
        if (request == EditorCommand::Again) {
            nextId = itemId;
        } else if (request == EditorCommand::Previous || request == EditorCommand::Next) {
            // topLevelItem returns null for row - 1 on the first row and for row + 1 past the
            // last, so moving beyond either end stops the loop.
            const int row = m_list->indexOfTopLevelItem(m_list->findItem(itemId));
            if (QTreeWidgetItem* neighbour =
                    m_list->topLevelItem(request == EditorCommand::Previous ? row - 1 : row + 1)) {
                nextId = MainListView::itemId(neighbour);
                m_list->setCurrentItem(neighbour);
            }
        }
        if (nextId == 0)
            return;
        load(m_ctx.tr(u"Element bearbeiten"_s), nextId);
        if (request == EditorCommand::Again)
            editor().selectTab(u"dateien"_s); // the tab the user asked for before the item had its number
        show(false);
        if (editor().source().trimmed().isEmpty())
            return;
        itemId = store();
    }
}

void ItemEditing::addNew()
{
    load(m_ctx.tr(u"Element hinzufügen"_s), 0);
    show(false);
    if (editor().source().trimmed().isEmpty())
        return;
    followRequest(store());
}

void ItemEditing::edit(qint32 itemId)
{
    load(m_ctx.tr(u"Element bearbeiten"_s), itemId);
    show(false);
    if (editor().source().trimmed().isEmpty())
        return;
    followRequest(store());
}

bool ItemEditing::addPath(const QString& path, bool silent)
{
    // Silent adding needs an editor that was already loaded by an earlier addition; otherwise the
    // path takes the shown route below.
    if (silent && m_editor) {
        // The values of the last addition, with this source, as a new item.
        if (!JobItems::fitsField(path, JobItems::PathFieldWidth)) {
            showMessage(m_ctx, {.text = m_ctx.tr(u"Der Pfad ist zu lang (höchstens %1 Bytes):[newline]%2"_s,
                                                 {QString::number(JobItems::PathFieldWidth), path}),
                                .buttons = vb::Critical});
            return true;
        }
        // Number 0 makes the values a new item, as load does for a new one; destination and ticks
        // stay as the last addition left them.
        m_editor->setItemNumber(0);
        m_editor->setSource(path);
        store();
        return true;
    }
    load(m_ctx.tr(u"Element hinzufügen"_s), 0);
    editor().setSource(path);
    // show(true) marks the form changed, so a Save without further edits still stores the dropped
    // path.
    show(true);
    // An empty source means the editor was closed, since reject clears it; that is the cancel
    // reported as false.
    if (editor().source().trimmed().isEmpty())
        return false;
    followRequest(store());
    return true;
}

void ItemEditing::addFromCommandLine(const ItemToAdd& item)
{
    load(m_ctx.tr(u"Element hinzufügen"_s), 0);
    ItemEditorDialog& form = editor();
    form.setSource(item.source);
    form.setDestination(item.destination);
    // The ticks are set by object name after load, so they override what load put in.
    setCheck(u"chkCreateWholePath"_s, item.keepWholePath);
    setCheck(u"chkEncryptFiles"_s, item.encrypt);
    setCheck(u"chkZipFiles"_s, item.zip);
    show(true);
    if (form.source().trimmed().isEmpty())
        return;
    followRequest(store());
}
