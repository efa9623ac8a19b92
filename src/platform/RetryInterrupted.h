#pragma once

#include <cerrno>

// Repeats a system call that a signal interrupted before it did anything (-1 with EINTR) and answers the
// result of the first call that was not interrupted; errno is that call's.
template <typename Call> auto retryInterrupted(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}
