/*
 * Closing of descriptors, and OwnedDescriptor's destructor and move assignment. A released or
 * moved-from object holds -1, which nothing closes.
 */
#include "platform/Descriptor.h"

#include <cerrno>
#include <unistd.h>

int closeDescriptor(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

OwnedDescriptor::~OwnedDescriptor()
{
    if (m_fd >= 0)
        closeDescriptor(m_fd);
}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept
{
    // Without this check, a move onto itself would close m_fd and then keep the closed number.
    if (this != &other) {
        if (m_fd >= 0)
            closeDescriptor(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int OwnedDescriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}
