#pragma once

#include <QString>

class BackupSource;
class BackupTree;
class QIODevice;

// The search of the restore: fills the tree with the hits below the backup location, flat, all at root level
// with keys "x" + relative path. In each folder its files come first (a hit when the name holds the text, case
// ignored, or with inContent when the file's content holds it), then its sub-folders (a hit when the name holds
// the text; a hit folder can be expanded). Every sub-folder is searched, hit or not. cancel is looked at before
// every entry. Answers false when it was cancelled. Folders that cannot be listed are passed over. Throws QvError
// when the location itself cannot be listed.
bool searchBackup(BackupTree& tree, BackupSource& source, const QString& text, bool inContent, const bool& cancel);

// Whether the content holds the text, case ignored. The content is read in blocks of 8000 bytes and each block
// is looked at on its own: a text that straddles two blocks is not found.
bool contentHolds(QIODevice& content, const QString& text);
