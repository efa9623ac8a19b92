#pragma once

// Closes fd; answers 0, or the errno of a failed close (a write error the kernel deferred, as on network file
// systems), which a caller that only read or gives up may ignore.
int closeDescriptor(int fd);

// An open file descriptor, closed when it goes out of scope unless it was released; -1 holds none.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) : m_fd(fd) {}
    ~OwnedDescriptor();
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : m_fd(other.release()) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;

    int get() const { return m_fd; }
    // Hands the descriptor over to the caller, who closes it.
    int release();

private:
    int m_fd;
};
