/*
 * Holds the backup as a tree of owned nodes that is listed only as folders are opened, and keeps
 * tick states consistent down the loaded branches. load asks the source for one folder and adds
 * the children through addChild, which gives every folder a placeholder child; expand swaps that
 * placeholder for the real listing. tick and tickAll set a node and, through spread, its loaded
 * descendants, and report progress over a node count taken up front.
 */
#include "restore/BackupTree.h"

#include "restore/BackupSource.h"
#include "engine/AppContext.h"
#include "util/QvError.h"

#include <QScopeGuard>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int ProgressCap = 32767;

int countNodes(const std::vector<std::unique_ptr<BackupTree::Node>>& nodes)
{
    int count = 0;
    // Placeholders are counted too, because they are nodes among the children.
    for (const auto& node : nodes)
        count += 1 + countNodes(node->children);
    return count;
}
} // namespace

QString BackupTree::Node::image() const
{
    if (kind != Kind::Folder)
        return u"file"_s;
    return expanded ? u"openfolder"_s : u"folder"_s;
}

BackupTree::BackupTree(AppContext& ctx, BackupSource& source) : m_ctx(ctx), m_source(source) {}

BackupTree::Node& BackupTree::addChild(Node* parent, const QString& key, const QString& text, Kind kind)
{
    auto node = std::make_unique<Node>();
    node->key = key;
    node->text = text;
    node->kind = kind;
    node->parent = parent;
    if (kind == Kind::Folder) {
        auto placeholder = std::make_unique<Node>();
        placeholder->kind = Kind::Placeholder;
        placeholder->parent = node.get();
        node->children.push_back(std::move(placeholder));
    }
    auto& siblings = parent ? parent->children : m_roots;
    siblings.push_back(std::move(node));
    return *siblings.back();
}

BackupTree::Node& BackupTree::addRoot(const QString& key, const QString& text, Kind kind)
{
    return addChild(nullptr, key, text, kind);
}

bool BackupTree::load(Node* node)
{
    // Refuses a nested call while a listing runs; the scope guard clears the flag on every exit.
    if (m_busy)
        return false;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    try {
        const QString relative = node ? node->relativePath() : QString();
        const auto entries = m_source.list(relative);
        // The roots are dropped only after the listing succeeded, so a failed reload keeps the
        // tree that is shown.
        if (!node)
            m_roots.clear();
        // Keys carry the whole path: the root "*docs" has the child "*docs/a.txt", whose
        // relativePath() is "docs/a.txt".
        const QString keyStart = node ? node->key + u'/' : u"*"_s;
        for (const BackupSource::Entry& entry : entries)
            addChild(node, keyStart + entry.name, entry.name,
                     entry.kind == BackupSource::EntryKind::Folder ? Kind::Folder : Kind::File);
        return true;
    } catch (const QvError& error) {
        m_ctx.ui.messageBox(
            m_ctx.tr(u"Der Versuch, das Verzeichnis zu laden, schlug fehl: %1"_s, {error.description()}), vb::Critical,
            m_ctx.programTitle);
        return false;
    }
}

void BackupTree::expand(Node& node)
{
    if (node.kind != Kind::Folder)
        return;
    node.expanded = true;
    if (node.isUnloaded()) {
        // The placeholder is held aside so that load appends to an empty list. On failure any
        // partial children are dropped and the placeholder is put back, which leaves the folder
        // unloaded for a later try.
        std::unique_ptr<Node> placeholder = std::move(node.children.front());
        node.children.clear();
        if (!load(&node)) {
            node.children.clear();
            node.children.push_back(std::move(placeholder));
            return;
        }
    }
    if (node.checked)
        tick(node, true);
}

int BackupTree::nodeCount() const
{
    return countNodes(m_roots);
}

void BackupTree::tick(Node& node, bool checked, const std::function<bool()>& keepGoing)
{
    node.checked = checked;
    m_progress = 0;
    // The count is at least 1, which keeps the percentage division defined on an empty tree; for
    // example 200 nodes with 50 steps done gives 25 %.
    m_progressMaximum = std::clamp(nodeCount(), 1, ProgressCap);
    spread(node, checked, keepGoing);
    m_ctx.ui.setProgress(ProgressBar::Item, 0);
}

void BackupTree::tickAll(bool checked, const std::function<bool()>& keepGoing)
{
    for (const auto& root : m_roots)
        tick(*root, checked, keepGoing);
}

void BackupTree::spread(Node& node, bool checked, const std::function<bool()>& keepGoing)
{
    // Leaves and unloaded folders are skipped, so a step is counted only for a node with loaded
    // children.
    if (node.children.empty() || node.isUnloaded())
        return;
    if (keepGoing && !keepGoing())
        return;
    m_progress = std::min(m_progress + 1, m_progressMaximum);
    m_ctx.ui.setProgress(ProgressBar::Item, int(qint64(m_progress) * 100 / m_progressMaximum));
    node.checked = checked;
    for (const auto& child : node.children) {
        child->checked = checked;
        if (!child->children.empty())
            spread(*child, checked, keepGoing);
    }
}
