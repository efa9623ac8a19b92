#pragma once

#include <QString>

struct JobItem;

// The folders that "&Quell-Ordner öffnen" and "&Sicherungs-Ordner öffnen" show for an item.

// For a files-and-folders source: the source when it is a folder, else the folder that holds it (a file or a
// file pattern).
QString sourceFolderOf(const JobItem& item);

// For a local destination: the destination up to its first variable folder; without variables, the place of
// the item's copies below it (the source path mirrored below ROOT$ when the whole path is kept and the
// source is files and folders). When that folder does not exist, the folder above it.
QString backupFolderOf(const JobItem& item);
