/*
 * Makes the process non-dumpable and sets both core-size limits to zero, then checks both settings
 * back through the same calls.
 */
#include "platform/ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace ProcessHardening {

void protectSecretsInMemory()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // A hard limit of zero keeps an unprivileged process from raising its core limit again later.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

bool secretsProtected()
{
    rlimit core{};
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 &&
           core.rlim_max == 0;
}

} // namespace ProcessHardening
