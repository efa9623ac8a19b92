/*
 * Keeps one process-wide handler in a function-local static, created on first use. failure calls
 * it, or answers 0 while it is empty.
 */
#include "platform/FaultInjection.h"

namespace {
FaultInjection::Handler& installed()
{
    static FaultInjection::Handler handler;
    return handler;
}
} // namespace

namespace FaultInjection {

void setHandler(Handler handler)
{
    installed() = std::move(handler);
}

int failure(Point point, const QString& path)
{
    const Handler& handler = installed();
    return handler ? handler(point, path) : 0;
}

} // namespace FaultInjection
