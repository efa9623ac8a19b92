#pragma once

#include <QTreeWidget>

// The main window's list of the job's items (columns "Pfad" and "Sichern nach", a check box per item). It
// reports the keys and drops the window acts on: Space or Insert, Delete (without Shift, Ctrl or Alt), and
// files or folders dropped from the file manager.
class MainListView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit MainListView(QWidget* parent);

    // The item number of a list item (its tag).
    static qint32 itemId(const QTreeWidgetItem* item);
    // The list item of an item number; nullptr when the list has none.
    QTreeWidgetItem* findItem(qint32 itemId) const;

signals:
    void toggleKeyPressed();
    void deleteKeyPressed();
    void pathsDropped(const QStringList& paths);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
