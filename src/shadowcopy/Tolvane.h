#ifndef TOLVANE_H
#define TOLVANE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the file source to destination as of one moment, also while another program holds it open: a
   reflink clone where the filesystem can make one, else a copy made while holding a shared lock on the
   source, waiting until a writer's lock is gone, but at most lockWaitSeconds seconds. failIfExists non-zero:
   fail when destination exists. Returns non-zero when the file was copied, 0 when anything failed or a
   writer still held the source (a partial destination is removed). */
int Tolvane(const char* source, const char* destination, int failIfExists, int lockWaitSeconds);

#ifdef __cplusplus
}
#endif

#endif
