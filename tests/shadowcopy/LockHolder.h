#pragma once

#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// A child process that holds a lock on a file for a while, as a program writing the file would.
class LockHolder {
public:
    enum Kind { Flock, OfdWrite, PosixWrite };

    // Returns once the child holds the lock; the child lets it go after holdMs and ends.
    LockHolder(const QString& path, Kind kind, int holdMs)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = ::open(name.constData(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            bool ok = fd >= 0;
            if (ok && kind == Flock)
                ok = ::flock(fd, LOCK_EX) == 0;
            else if (ok)
                ok = ::fcntl(fd, kind == OfdWrite ? F_OFD_SETLK : F_SETLK, &lock) == 0;
            const char state = ok ? 'L' : 'F';
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &state, 1);
            const timespec hold{holdMs / 1000, (holdMs % 1000) * 1000000L};
            ::nanosleep(&hold, nullptr);
            ::_exit(0);
        }
        ::close(ready[1]);
        char state = 0;
        m_locked = m_pid > 0 && ::read(ready[0], &state, 1) == 1 && state == 'L';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};
