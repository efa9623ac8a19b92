#pragma once

#include <QString>
#include <functional>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Acts as another, unprivileged user of the machine (a uid and gid that no account has), as a hostile local
// user would: action runs in a forked child that has dropped root with setresgid/setresuid, and answers
// whether it succeeded. Tests that need it run as root; elsewhere reason tells why they cannot.
namespace OtherUser {
inline constexpr uid_t Id = 54321;

// Empty when the test can act as the other user, else the reason why not.
inline QString unavailableReason()
{
    return ::geteuid() == 0 ? QString() : QStringLiteral("acting as another user needs root");
}

// Runs action (answering an errno, 0 for success) as the other user; answers the child's errno, or -1 when
// the child could not be made or did not end normally.
inline int run(const std::function<int()>& action)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(Id, Id, Id) != 0 || ::setresuid(Id, Id, Id) != 0)
            ::_exit(errno);
        ::_exit(action());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace OtherUser
