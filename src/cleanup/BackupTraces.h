#pragma once

class ConfinedFolder;

// Whether a folder is (part of) a backup of the program, for clean-ups that delete by name: a folder of the
// user's own files (a home folder with dated documents) holds none of these traces, which only runs leave:
// - a folder "ROOT$" (the mirrored source paths), or the folder lying inside one;
// - a counter file "variables.backupinfo", in the folder or in the folder above it (numbered generations);
// - a part file of a copy (".qvb-XXXXXX.part");
// - a historized copy as a run makes it: its name's stamp is the copy's own modification time.
// The folder and its sub-folders are searched up to the first trace, never following a symbolic link.
bool holdsBackupTraces(const ConfinedFolder& folder);
