#pragma once

// Clones of a whole file where the file system shares data blocks between files (btrfs, XFS): the clone is
// made in one step, so it holds the file as it was at one moment, also while another program writes to the
// file through a memory mapping (the file system holds page faults of the file during the clone).
namespace Reflink {
// Makes the open, writable file out a clone of all of the open file in (FICLONE). Answers false where that
// is not possible: the two are on different file systems, the file system cannot clone (ext4, tmpfs, network
// file systems), or the clone failed; out is then empty again, ready for a copy of the data. Throws QvError
// (errno mapped) when out cannot be emptied after a failed clone.
bool cloneInto(int out, int in);
} // namespace Reflink
