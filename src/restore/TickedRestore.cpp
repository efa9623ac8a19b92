/*
 * Walks the backup tree in order, handing ticked files and whole folders to a RestoreRun and
 * counting progress steps the same way, with placeholders skipped in both. The chain built for
 * each node names its ticked ancestors up to the first unticked one, so a restore into a target
 * folder rebuilds that part of the tree.
 */
#include "restore/TickedRestore.h"

#include "restore/RestoreRun.h"

namespace {
using Node = BackupTree::Node;
using Nodes = std::vector<std::unique_ptr<Node>>;

int countSteps(const Nodes& nodes)
{
    int steps = 0;
    for (const auto& node : nodes) {
        if (node->kind == BackupTree::Kind::Placeholder)
            continue;
        // A ticked node with children still adds the steps of its children, so a ticked folder
        // holding two ticked files counts 10 + 1 + 1 = 12.
        if (node->checked)
            steps += node->children.empty() ? 1 : 10;
        steps += countSteps(node->children);
    }
    return steps;
}

// The names of the ticked parents above node, outermost first, "/"-joined; with self the node's own name ends it.
QString chainOf(const Node& node, bool self)
{
    QString chain = self ? node.text : QString();
    // Climbing stops at the first unticked parent, so for ticked folders a and b holding file c,
    // the chain of c is "a/b".
    for (const Node* parent = node.parent; parent && parent->checked; parent = parent->parent)
        chain = chain.isEmpty() ? parent->text : parent->text + u'/' + chain;
    return chain;
}

void walk(const Nodes& nodes, RestoreRun& run, const std::function<void(const Node&)>& step)
{
    for (const auto& node : nodes) {
        if (run.cancelled())
            return;
        if (node->kind == BackupTree::Kind::Placeholder)
            continue;
        if (node->checked) {
            if (node->kind == BackupTree::Kind::File)
                run.restoreFile(node->relativePath(), chainOf(*node, false));
            else if (node->children.empty() || node->isUnloaded())
                run.restoreFolder(node->relativePath(), chainOf(*node, true));
            // step also runs for a ticked loaded folder that is not restored itself, matching the
            // 10 steps countSteps gives it.
            if (step)
                step(*node);
        }
        walk(node->children, run, step);
    }
}
} // namespace

namespace TickedRestore {
int progressSteps(const BackupTree& tree)
{
    return countSteps(tree.roots());
}

void restoreTicked(const BackupTree& tree, RestoreRun& run, const std::function<void(const BackupTree::Node&)>& step)
{
    walk(tree.roots(), run, step);
    run.finishFolders();
}
} // namespace TickedRestore
