#define _GNU_SOURCE
#include "Tolvane.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { BufferSize = 1 << 20 };

static int writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t put = write(fd, data, (size_t)size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        data += put;
        size -= put;
    }
    return 1;
}

/* Copies the whole content: the kernel copy first, read/write where the files do not allow it. */
static int copyContent(int in, int out)
{
    int kernel = 1;
    char* buffer = NULL;
    int ok = 0;
    for (;;) {
        ssize_t n;
        if (kernel) {
            n = copy_file_range(in, NULL, out, NULL, (size_t)BufferSize * 8, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) &&
                lseek(out, 0, SEEK_CUR) == 0) {
                kernel = 0;
                buffer = malloc(BufferSize);
                if (!buffer)
                    break;
                continue;
            }
        } else {
            n = read(in, buffer, BufferSize);
            if (n > 0 && !writeAll(out, buffer, n))
                break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (n == 0) {
            ok = 1;
            break;
        }
    }
    free(buffer);
    return ok;
}

/* Milliseconds on the monotonic clock. */
static long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* Takes the shared locks that keep writers out while the content is read, trying again every few
   milliseconds while a writer holds the file, for at most waitSeconds seconds. Returns 0 when a writer
   still holds it then. */
static int lockShared(int fd, int waitSeconds)
{
    const struct timespec pause = {0, 20 * 1000000L};
    const long long deadline = nowMs() + (long long)(waitSeconds > 0 ? waitSeconds : 0) * 1000;
    struct flock lock = {0};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    int haveRecordLock = 0;
    for (;;) {
        if (!haveRecordLock) {
            if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
                haveRecordLock = 1;
            else if (errno != EAGAIN && errno != EACCES && errno != EINTR)
                return 0;
        }
        if (haveRecordLock) {
            if (flock(fd, LOCK_SH | LOCK_NB) == 0)
                return 1;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return 0;
        }
        if (nowMs() >= deadline)
            return 0;
        nanosleep(&pause, NULL);
    }
}

__attribute__((visibility("default"))) int Tolvane(const char* source, const char* destination, int failIfExists,
                                                   int lockWaitSeconds)
{
    if (!source || !destination)
        return 0;
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return 0;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return 0;
    }
    const int out = open(destination, O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC), 0600);
    if (out < 0) {
        close(in);
        return 0;
    }
    int ok = ioctl(out, FICLONE, in) == 0;
    if (!ok)
        ok = lockShared(in, lockWaitSeconds) && copyContent(in, out);
    if (ok) {
        /* Like the system file copy: the copy keeps the source's modification time and mode. */
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        fchmod(out, st.st_mode & 07777);
        ok = fsync(out) == 0;
    }
    if (close(out) != 0)
        ok = 0;
    close(in); /* also releases the locks */
    if (!ok)
        unlink(destination);
    return ok;
}
