/*
 * Supplies the shared always-idle activity source, one static object made on first use.
 */
#include "platform/UserActivity.h"

namespace {
class AlwaysIdle final : public UserActivity {
public:
    bool userActive() override { return false; }
};
} // namespace

UserActivity& UserActivity::alwaysIdle()
{
    static AlwaysIdle idle;
    return idle;
}
