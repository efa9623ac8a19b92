#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A file that even root cannot delete while the object lives (the immutable attribute); the attribute goes
// again at the end so the test's folder can be removed. Where the file system or the process cannot set it,
// set() says so and the test skips.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path) : m_path(path) {}
    ~ImmutableFile() { change(false); }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool set() { return m_set = change(true); }

private:
    bool change(bool on)
    {
        if (!on && !m_set)
            return true;
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    bool m_set = false;
};
