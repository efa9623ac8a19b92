#pragma once

#include <QString>
#include <functional>
#include <memory>

class AppContext;
class MainListView;
class QWidget;
struct ItemToAdd;
class ItemEditorDialog;

// The main window's use of the item editor, after the editor's callers' protocol: fill it from the job's row,
// show it modally, store it unless it was closed with an empty source, then do what it asks for (open the
// previous, next or same item). The editor stays loaded between uses.
class ItemEditing {
public:
    // Shows the editor modally; tests drive it in its place.
    using ShowEditor = std::function<void(ItemEditorDialog&)>;
    // Refreshes the list and selects the item with this number.
    using RefreshList = std::function<void(qint32)>;

    ItemEditing(AppContext& ctx, QWidget* owner, MainListView* list, RefreshList refresh);
    ~ItemEditing();

    void setShowEditor(ShowEditor show) { m_show = std::move(show); }

    // "Hin&zufügen...": a new item with an empty source and the last destination.
    void addNew();
    // "B&earbeiten" on the item itemId, then on the items the editor's up and down buttons ask for.
    void edit(qint32 itemId);
    // A path added to the job (dropped on the list): with the editor shown for the user to complete, or silently
    // with the values the editor holds from the last addition. False when the user cancelled.
    bool addPath(const QString& path, bool silent);
    // "/add" on the command line: the editor shown with the given values.
    void addFromCommandLine(const ItemToAdd& item);

private:
    ItemEditorDialog& editor();
    // The callers' protocol up to showing the editor, for a new item (itemId 0) or a stored one.
    void load(const QString& caption, qint32 itemId);
    void show(bool prefilled);
    // Stores the editor's values into the job; the number of the stored item.
    qint32 store();
    // After storing: follows the editor's request (previous, next, same item again).
    void followRequest(qint32 itemId);
    void setCheck(const QString& name, bool checked);

    AppContext& m_ctx;
    QWidget* m_owner;
    MainListView* m_list;
    RefreshList m_refresh;
    ShowEditor m_show;
    std::unique_ptr<ItemEditorDialog> m_editor;
};
