#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class AppContext;
class BackupSource;

// The tree of a backup in which the user ticks what to restore: a plain model (no widgets) that a tree view
// shows. Folders are listed only when they are expanded: a folder that was not listed yet holds one placeholder
// child. The tree shows the backup as it is: every historized copy is a file of its own.
class BackupTree {
public:
    enum class Kind { Folder, File, Placeholder };
    struct Node {
        QString key;  // "*" + the path relative to the location ("x" for search hits); the first character is a mark
        QString text; // the name as shown
        Kind kind = Kind::File;
        bool checked = false;
        bool expanded = false;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;

        QString relativePath() const { return key.mid(1); }
        // A folder whose content was not listed yet (its first child is the placeholder).
        bool isUnloaded() const { return !children.empty() && children.front()->kind == Kind::Placeholder; }
        // "folder", "openfolder" or "file": the picture the view shows.
        QString image() const;
    };

    BackupTree(AppContext& ctx, BackupSource& source);

    const std::vector<std::unique_ptr<Node>>& roots() const { return m_roots; }
    // Lists the location into an emptied tree (node null) or a folder's content below it. False when the listing
    // failed (the user was told, with the reason) or another listing is still running.
    bool load(Node* node);
    // Opens a folder: an unloaded one is listed (the placeholder comes back when that fails); the new children of
    // a ticked folder are ticked too.
    void expand(Node& node);
    void collapse(Node& node) { node.expanded = false; }
    // Ticks or unticks a node and spreads that to every loaded descendant; folders not listed yet are not opened
    // (the restore takes their whole content). The progress goes to the UI port's item bar (at most 32767 steps);
    // keepGoing is asked before each step (the caller yields there) and stops the spreading when it answers false.
    void tick(Node& node, bool checked, const std::function<bool()>& keepGoing = {});
    // "Alle Dateien auswählen": every root node and what is loaded below it.
    void tickAll(bool checked, const std::function<bool()>& keepGoing = {});

    // Empties the tree (the search fills it with hits of its own).
    void clear() { m_roots.clear(); }
    // Adds a node at root level (a search hit); a folder gets its placeholder.
    Node& addRoot(const QString& key, const QString& text, Kind kind);

private:
    Node& addChild(Node* parent, const QString& key, const QString& text, Kind kind);
    void spread(Node& node, bool checked, const std::function<bool()>& keepGoing);
    int nodeCount() const;

    AppContext& m_ctx;
    BackupSource& m_source;
    std::vector<std::unique_ptr<Node>> m_roots;
    bool m_busy = false;
    int m_progress = 0;
    int m_progressMaximum = 1;
};
