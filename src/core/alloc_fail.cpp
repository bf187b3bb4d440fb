// The failing-heap hook.
#include "core/alloc_fail.h"

namespace {
// Counts down a budget of allocations: 2 lets two through, 0 fails, a negative value never fails.
int64_t fail_after = -1;
} // namespace

void jmalloc_fail_after(int64_t successes) {
    fail_after = successes;
}

bool jmalloc_hook_fails() {
    if (fail_after < 0)
        return false;
    if (fail_after == 0)
        return true;
    --fail_after;
    return false;
}
