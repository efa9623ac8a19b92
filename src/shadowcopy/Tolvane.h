#ifndef TOLVANE_H
#define TOLVANE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the file source to destination as of one moment, also while another program holds it open: a
   reflink clone where the filesystem can make one, else a copy made while holding a shared lock on the
   source, waiting until a writer's lock is gone, but at most lockWaitSeconds seconds. failIfExists non-zero:
   fail when destination exists. The copy is written to a new part file beside destination (".qvb-XXXXXX.part",
   locked while it is written) and renamed onto destination only when complete. Returns non-zero when the file
   was copied, 0 when anything failed or a writer still held the source: then an existing destination is as it
   was and no part file is left (unless the process is killed, which leaves an unlocked part file). */
int Tolvane(const char* source, const char* destination, int failIfExists, int lockWaitSeconds);

#ifdef __cplusplus
}
#endif

#endif
