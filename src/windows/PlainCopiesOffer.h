#pragma once

class AppContext;
struct JobItem;

// After an item was switched from plain to encrypted copies: when the folder of its copies holds plain ones,
// says that they stay readable and offers to remove them after the item's next successful run.
void offerPlainCopyRemoval(AppContext& ctx, const JobItem& item);
