#pragma once

#include "restore/BackupTree.h"

#include <functional>

class RestoreRun;

// The restore of what the user ticked in the tree, node by node in tree order, as the wizard runs it.
namespace TickedRestore {
// The progress steps of the ticked nodes: a ticked node without children counts 1, one with children 10.
int progressSteps(const BackupTree& tree);

// Hands every ticked node to run: a file with the chain of its ticked parents (upward to the first unticked
// one); a folder that was not listed (or is empty) as a whole, its chain ending with its own name. A listed
// folder's ticked children are handled as nodes of their own. Before each node the run's cancel is looked at;
// after each handled node step is called with the node (the progress bar). At the end the folders made above the
// nodes get their rights (RestoreRun::finishFolders).
void restoreTicked(const BackupTree& tree, RestoreRun& run, const std::function<void(const BackupTree::Node&)>& step);
} // namespace TickedRestore
