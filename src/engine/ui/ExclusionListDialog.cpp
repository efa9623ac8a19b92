/*
 * Shows the exclusion patterns as a tickable list and writes back only the ticked ones. showList
 * builds the dialog, calls loadList, runs it modally and returns m_changed. loadList fills the
 * tree from the job's pattern rows or from the settings "ExcludedFiles" and
 * "DontSayFailuresAbout", tagging each item with its EntryKind, and saveList turns the ticked
 * items back into those stores. OK saves and then accepts, while "Hinzufügen" saves first, opens
 * the entry dialog and reloads. However the dialog closes, done drops the context's dontSay state.
 */
#include "engine/ui/ExclusionListDialog.h"

#include "engine/AppContext.h"
#include "engine/ui/ExclusionEntryDialog.h"
#include "store/JobItems.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {
// Item data role under which each row keeps its EntryKind as an int, read back by saveList.
constexpr int KindRole = Qt::UserRole;
} // namespace

ExclusionListDialog::ExclusionListDialog(AppContext& ctx, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx)
{
    setObjectName(u"exclusionListDialog"_s);
    setWindowTitle(ctx.tr(u"Ausgeschlossene Dateien und -Typen"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    auto* lblInfo = new QLabel(
        ctx.tr(
            u"Die folgenden Elemente werden von der Sicherung ausgeschlossen. Sie können Elemente von der Liste entfernen, indem Sie das Häkchen wegnehmen und mit OK bestätigen:"_s),
        this);
    lblInfo->setWordWrap(true);
    m_lvwFiles = new QTreeWidget(this);
    m_lvwFiles->setObjectName(u"lvwFiles"_s);
    m_lvwFiles->setRootIsDecorated(false);
    m_lvwFiles->setHeaderLabels({ctx.tr(u"Datei"_s)});
    m_lvwFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvwFiles->setMinimumSize(m_lvwFiles->fontMetrics().averageCharWidth() * 60,
                               m_lvwFiles->fontMetrics().height() * 12);
    // itemChanged also fires while loadList sets texts and check states, so m_loading keeps those
    // from counting as a change by the user.
    connect(m_lvwFiles, &QTreeWidget::itemChanged, this, [this] {
        if (!m_loading)
            m_changed = true;
    });

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* cmdOK = buttons->addButton(ctx.tr(u"&OK"_s), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(u"cmdOK"_s);
    cmdOK->setDefault(true);
    QPushButton* cmdCancel = buttons->addButton(ctx.tr(u"&Abbrechen"_s), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    QPushButton* cmdAdd = buttons->addButton(ctx.tr(u"&Hinzufügen..."_s), QDialogButtonBox::ActionRole);
    cmdAdd->setObjectName(u"cmdAdd"_s);
    // Not auto-default, so Enter keeps going to OK, the default button, even after this button had
    // focus.
    cmdAdd->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &ExclusionListDialog::okClicked);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdAdd, &QPushButton::clicked, this, &ExclusionListDialog::addClicked);

    // The list grows with the window; the buttons keep to the right edge.
    auto* layout = new QGridLayout(this);
    // The label spans both columns; the tree and the top-aligned buttons share row 1, which alone
    // takes extra height.
    layout->addWidget(lblInfo, 0, 0, 1, 2);
    layout->addWidget(m_lvwFiles, 1, 0);
    layout->addWidget(buttons, 1, 1, Qt::AlignTop);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
}

// Every entry starts ticked and not editable, with its kind in KindRole; Exclusion patterns are
// drawn bold and red, DontSay entries plain.
void ExclusionListDialog::addEntry(const QString& text, EntryKind kind)
{
    auto* item = new QTreeWidgetItem(m_lvwFiles, {text});
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Checked);
    item->setData(0, KindRole, int(kind));
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    if (kind == EntryKind::Exclusion) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setForeground(0, QColor(255, 0, 0));
    }
}

void ExclusionListDialog::loadList(bool taskOption)
{
    m_taskMode = taskOption;
    m_changed = false;
    m_loading = true;
    m_lvwFiles->setUpdatesEnabled(false);

    // Selection is remembered by text and restored after the rebuild, so a selected row stays
    // selected across "Hinzufügen" when its text is unchanged.
    QSet<QString> selected;
    for (const QTreeWidgetItem* item : m_lvwFiles->selectedItems())
        selected.insert(item->text(0));
    m_lvwFiles->clear();

    if (m_taskMode) {
        for (const QString& pattern : JobItems::exclusionRows(*m_ctx.job.table, JobItems::JobExclusionRowId))
            addEntry(pattern, EntryKind::Exclusion);
    } else {
        // The stored string has the form saveList writes, e.g. "|a|b"; its empty elements are
        // skipped.
        for (const QString& pattern : m_ctx.settings.text(Setting::ExcludedFiles).split(u'|')) {
            if (!pattern.isEmpty())
                addEntry(pattern, EntryKind::Exclusion);
        }
        QString dontSay = m_ctx.settings.text(Setting::DontSayFailuresAbout);
        // When the text starts with "?", everything up to and including its last "?" is cut off
        // before splitting, e.g. "?x?a|b" leaves "a|b".
        if (dontSay.startsWith(u'?'))
            dontSay.remove(0, dontSay.lastIndexOf(u'?') + 1);
        // An empty element between two entries ("||") is a "|" that belongs to the entry before it.
        QTreeWidgetItem* previous = nullptr;
        // Example: "|a||b" splits into "", "a", "", "b"; the leading "" has no previous entry and
        // is ignored, the second appends to "a", giving the entries "a|" and "b". Saving "a|" and
        // "b" writes "|a||b" again, so the round trip keeps the "|".
        for (const QString& element : dontSay.split(u'|')) {
            if (!element.isEmpty()) {
                addEntry(element, EntryKind::DontSay);
                previous = m_lvwFiles->topLevelItem(m_lvwFiles->topLevelItemCount() - 1);
            } else if (previous) {
                previous->setText(0, previous->text(0) + u'|');
            }
        }
    }

    for (int i = 0; i < m_lvwFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_lvwFiles->topLevelItem(i);
        item->setSelected(selected.contains(item->text(0)));
    }
    m_lvwFiles->resizeColumnToContents(0);
    m_lvwFiles->setUpdatesEnabled(true);
    m_loading = false;
}

void ExclusionListDialog::saveList()
{
    // exclusions feeds the job rows; the two strings feed the settings, each ticked text prefixed
    // with "|", e.g. ticked "*.tmp" and "*.bak" give "|*.tmp|*.bak"; nothing ticked gives an empty
    // string.
    QStringList exclusions;
    QString exclusionSetting;
    QString dontSaySetting;
    for (int i = 0; i < m_lvwFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_lvwFiles->topLevelItem(i);
        // Skipping unticked rows is how an entry is removed from the store.
        if (item->checkState(0) != Qt::Checked)
            continue;
        const QString text = item->text(0);
        if (EntryKind(item->data(0, KindRole).toInt()) == EntryKind::Exclusion) {
            exclusions << text;
            exclusionSetting += u'|' + text;
        } else {
            dontSaySetting += u'|' + text;
        }
    }
    // In job mode loadList adds only Exclusion rows, so dontSaySetting stays empty and is not
    // written.
    if (m_taskMode) {
        JobItems::setExclusionRows(*m_ctx.job.table, JobItems::JobExclusionRowId, exclusions);
    } else {
        m_ctx.settings.setText(Setting::ExcludedFiles, exclusionSetting);
        m_ctx.settings.setText(Setting::DontSayFailuresAbout, dontSaySetting);
    }
}

void ExclusionListDialog::addClicked()
{
    // Saving first means rows unticked so far are already gone from the store the entry dialog
    // adds to, and the reload shows that stored state plus any new entry.
    saveList();
    // loadList clears m_changed, so the earlier flag is kept here and combined after the reload;
    // an added entry counts as a change only in job mode.
    const bool changed = m_changed;
    const bool added = ExclusionEntryDialog::showDialog(m_ctx, this, m_taskMode);
    loadList(m_taskMode);
    m_changed = changed || (added && m_taskMode);
}

void ExclusionListDialog::okClicked()
{
    saveList();
    accept();
}

// Runs for OK, "Abbrechen" and the window's close button alike, since each of them ends in done.
void ExclusionListDialog::done(int result)
{
    // The next test reads the do-not-notify setting again.
    m_ctx.dontSay.drop();
    QDialog::done(result);
}

bool ExclusionListDialog::showList(AppContext& ctx, QWidget* owner, bool taskOption)
{
    ExclusionListDialog dialog(ctx, owner);
    dialog.loadList(taskOption);
    dialog.exec();
    // Returned whichever button closed the dialog; in job mode an entry added before "Abbrechen"
    // still reports true, as it was already saved.
    return dialog.m_changed;
}
