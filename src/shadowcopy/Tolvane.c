#define _GNU_SOURCE
#include "Tolvane.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { BufferSize = 1 << 20 };

/* The names of the program's part files: the prefix, six random letters or digits, the suffix. */
static const char PartPrefix[] = ".qvb-";
static const char PartSuffix[] = ".part";
enum { PartRandomLength = 6, PartNameSize = sizeof PartPrefix - 1 + PartRandomLength + sizeof PartSuffix };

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

/* The folder part of path ("." without one, "/" for a name at the root) and where its name starts. */
static int openFolderOf(const char* path, const char** name)
{
    const char* slash = strrchr(path, '/');
    if (!slash) {
        *name = path;
        return open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    *name = slash + 1;
    if (slash == path)
        return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const size_t length = (size_t)(slash - path);
    char* folder = malloc(length + 1);
    if (!folder)
        return -1;
    memcpy(folder, path, length);
    folder[length] = '\0';
    const int fd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    free(folder);
    return fd;
}

/* A new, empty file in the folder under a name of the program's part files (".qvb-XXXXXX.part"), so that one a
   killed copy leaves behind is known as a left-over there; locked (flock) while the copy writes it, as every
   part file is, so that nobody takes it for a left-over meanwhile. name receives its name. */
static int createPartFile(int folder, char name[PartNameSize])
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[PartRandomLength];
        if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random)
            return -1;
        memcpy(name, PartPrefix, sizeof PartPrefix - 1);
        for (int i = 0; i < PartRandomLength; ++i)
            name[sizeof PartPrefix - 1 + i] = letters[random[i] % (sizeof letters - 1)];
        memcpy(name + sizeof PartPrefix - 1 + PartRandomLength, PartSuffix, sizeof PartSuffix);
        const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (flock(fd, LOCK_EX) == 0)
                return fd;
            close(fd);
            unlinkat(folder, name, 0);
            return -1;
        }
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    return -1;
}

/* Gives the finished part file the destination's name: replacing what is there, or with failIfExists only
   where nothing is (atomically, also where the file system knows no RENAME_NOREPLACE: a hard link). */
static int putInPlace(int folder, const char* part, const char* name, int failIfExists)
{
    if (!failIfExists)
        return renameat(folder, part, folder, name) == 0;
    if (renameat2(folder, part, folder, name, RENAME_NOREPLACE) == 0)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    if (linkat(folder, part, folder, name, 0) != 0)
        return 0;
    unlinkat(folder, part, 0);
    return 1;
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
    const char* name = NULL;
    const int folder = fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? openFolderOf(destination, &name) : -1;
    struct stat existing;
    const int mayWrite = folder >= 0 && *name != '\0' &&
                         !(failIfExists && fstatat(folder, name, &existing, AT_SYMLINK_NOFOLLOW) == 0);
    /* The copy is written beside the destination and takes its name only when complete: a copy that fails
       or waits in vain leaves an existing destination as it was. */
    char part[PartNameSize];
    const int out = mayWrite ? createPartFile(folder, part) : -1;
    int ok = out >= 0;
    if (ok)
        ok = ioctl(out, FICLONE, in) == 0 || (lockShared(in, lockWaitSeconds) && copyContent(in, out));
    if (ok) {
        /* Like the system file copy: the copy keeps the source's modification time and mode. */
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        fchmod(out, st.st_mode & 07777);
        ok = fsync(out) == 0;
    }
    /* A second descriptor keeps the part file locked while the first one's close reports deferred write
       errors (network file systems) and until it has its name. */
    const int keep = ok ? fcntl(out, F_DUPFD_CLOEXEC, 0) : -1;
    ok = keep >= 0;
    if (out >= 0 && close(out) != 0)
        ok = 0;
    if (ok)
        ok = putInPlace(folder, part, name, failIfExists);
    if (!ok && out >= 0)
        unlinkat(folder, part, 0);
    if (keep >= 0)
        close(keep);
    if (folder >= 0)
        close(folder);
    close(in); /* also releases the locks */
    return ok;
}
