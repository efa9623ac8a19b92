#pragma once

#include "restore/BackupTree.h"

#include <QTreeWidget>

// Shows a BackupTree with check boxes: expanding a folder lists it, ticking a node spreads the tick through what
// is loaded below it. While a tick spreads, busy is told (the wizard disables itself and shows its wait bar).
class BackupTreeWidget final : public QTreeWidget {
    Q_OBJECT

public:
    explicit BackupTreeWidget(QWidget* parent = nullptr);

    // The tree to show (not owned); null empties the view.
    void setTree(BackupTree* tree);
    // Builds the view again from the tree (after a load or a search).
    void rebuild();
    // Ticks or unticks every node ("Alle Dateien auswählen").
    void tickAll(bool checked);

signals:
    void busy(bool working);

private:
    void addItems(QTreeWidgetItem* parent, const std::vector<std::unique_ptr<BackupTree::Node>>& nodes);
    void showChecks(QTreeWidgetItem* item);
    void expanded(QTreeWidgetItem* item);
    void changed(QTreeWidgetItem* item, int column);
    void runTick(const std::function<void()>& tick);
    static BackupTree::Node* nodeOf(QTreeWidgetItem* item);

    BackupTree* m_tree = nullptr;
    bool m_filling = false;
};
