/*
 * A two-column tree view used as a flat list. Each row keeps an item number in the first column's
 * UserRole data, and itemId and findItem map between rows and numbers. The toggle and delete keys
 * and drops of local files become signals instead of being handled by the view, so the owning
 * window decides what they do.
 */
#include "windows/ui/MainListView.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// Keeps only local-file URLs. A null payload, or one without URLs, gives an empty list, and the
// drag handlers treat an empty list as a refusal.
QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}
} // namespace

MainListView::MainListView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(u"lvwMain"_s);
    setColumnCount(2);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    header()->setStretchLastSection(true); // the last column takes the rest of the width
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
}

qint32 MainListView::itemId(const QTreeWidgetItem* item)
{
    // A null item, or a row without a stored number, gives 0.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

// Linear search over the top-level rows that returns the first row with a matching number.
QTreeWidgetItem* MainListView::findItem(qint32 id) const
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (itemId(topLevelItem(row)) == id)
            return topLevelItem(row);
    return nullptr;
}

void MainListView::keyPressEvent(QKeyEvent* event)
{
    // Only Shift, Ctrl and Alt count as modifiers here.
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Insert) {
        // With Shift, Ctrl or Alt the keys do nothing, not even the view's own tick.
        if (plain)
            emit toggleKeyPressed();
        return;
    }
    // Delete with a modifier falls through to the base class.
    if (plain && event->key() == Qt::Key_Delete) {
        emit deleteKeyPressed();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void MainListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (localPaths(event->mimeData()).isEmpty())
        return event->ignore();
    // Accepting in both dragEnter and dragMove is what lets the drop reach dropEvent. The copy
    // action marks the dragged files as left in place.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (localPaths(event->mimeData()).isEmpty())
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainListView::dropEvent(QDropEvent* event)
{
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty())
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit pathsDropped(paths);
}
