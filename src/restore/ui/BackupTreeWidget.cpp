/*
 * Mirrors a BackupTree in a QTreeWidget, with each item holding its node's address in a user role;
 * the tree keeps the state and the widget reflects it. Expanding asks the tree to load and swaps
 * the item's children when it did, and collapsing tells the tree. A check box change makes the
 * tree spread the tick, after which the boxes below are redrawn. m_filling marks changes the
 * widget makes itself, so the signals they raise are not taken for user actions.
 */
#include "restore/ui/BackupTreeWidget.h"

#include "util/EventYield.h"

#include <QHeaderView>
#include <QIcon>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {
constexpr int NodeRole = Qt::UserRole;

QIcon iconOf(const BackupTree::Node& node)
{
    // Only "file" and "openfolder" are told apart; any other image shows a closed folder.
    const QString image = node.image();
    if (image == u"file"_s)
        return QIcon::fromTheme(u"text-x-generic"_s);
    return QIcon::fromTheme(image == u"openfolder"_s ? u"folder-open"_s : u"folder"_s);
}
} // namespace

BackupTreeWidget::BackupTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, &BackupTreeWidget::expanded);
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (BackupTree::Node* node = nodeOf(item); node && m_tree) {
            m_tree->collapse(*node);
            item->setIcon(0, iconOf(*node));
        }
    });
    connect(this, &QTreeWidget::itemChanged, this, &BackupTreeWidget::changed);
}

BackupTree::Node* BackupTreeWidget::nodeOf(QTreeWidgetItem* item)
{
    // The node's address was stored as an integer by addItems; an item without that data gives 0,
    // that is null.
    return item ? reinterpret_cast<BackupTree::Node*>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

void BackupTreeWidget::setTree(BackupTree* tree)
{
    m_tree = tree;
    rebuild();
}

void BackupTreeWidget::rebuild()
{
    m_filling = true;
    // setCheckState and setExpanded raise itemChanged and itemExpanded; with m_filling set,
    // changed and expanded ignore them, and the guard clears it even on an exception.
    const auto done = qScopeGuard([this] { m_filling = false; });
    clear();
    if (m_tree)
        addItems(nullptr, m_tree->roots());
}

void BackupTreeWidget::addItems(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<BackupTree::Node>>& nodes)
{
    for (const auto& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.get())));
        if (node->kind == BackupTree::Kind::Placeholder) {
            item->setFlags(Qt::NoItemFlags);
            continue;
        }
        item->setText(0, node->text);
        item->setIcon(0, iconOf(*node));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, node->checked ? Qt::Checked : Qt::Unchecked);
        addItems(item, node->children);
        if (node->expanded && !node->isUnloaded())
            item->setExpanded(true);
    }
}

void BackupTreeWidget::showChecks(QTreeWidgetItem* item)
{
    for (int n = 0; n < item->childCount(); ++n) {
        QTreeWidgetItem* child = item->child(n);
        if (const BackupTree::Node* node = nodeOf(child); node && node->kind != BackupTree::Kind::Placeholder)
            child->setCheckState(0, node->checked ? Qt::Checked : Qt::Unchecked);
        showChecks(child);
    }
}

void BackupTreeWidget::expanded(QTreeWidgetItem* item)
{
    BackupTree::Node* node = nodeOf(item);
    if (!node || !m_tree || m_filling)
        return;
    // This is read before expand, which may load the node; only a node that was unloaded and now
    // is loaded gets its placeholder items replaced.
    const bool wasUnloaded = node->isUnloaded();
    m_tree->expand(*node);
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    item->setIcon(0, iconOf(*node));
    if (wasUnloaded && !node->isUnloaded()) {
        qDeleteAll(item->takeChildren());
        addItems(item, node->children);
    }
}

void BackupTreeWidget::changed(QTreeWidgetItem* item, int column)
{
    BackupTree::Node* node = nodeOf(item);
    if (m_filling || column != 0 || !node || !m_tree)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    if (node->checked == checked)
        return;
    runTick([&] {
        // The callback lets due events run while the tree spreads the tick; it always returns
        // true.
        m_tree->tick(*node, checked, [] {
            EventYield::yieldIfDue();
            return true;
        });
    });
    m_filling = true;
    showChecks(item);
    m_filling = false;
    setCurrentItem(item);
    scrollToItem(item);
}

void BackupTreeWidget::tickAll(bool checked)
{
    if (!m_tree)
        return;
    runTick([&] {
        m_tree->tickAll(checked, [] {
            EventYield::yieldIfDue();
            return true;
        });
    });
    rebuild();
}

void BackupTreeWidget::runTick(const std::function<void()>& tick)
{
    emit busy(true);
    // Updates stay off so the view is not repainted for each change; the guard turns them back on
    // and ends busy even if tick throws.
    setUpdatesEnabled(false);
    const auto done = qScopeGuard([this] {
        setUpdatesEnabled(true);
        emit busy(false);
    });
    tick();
}
