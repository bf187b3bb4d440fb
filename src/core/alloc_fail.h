// The failing-heap hook of the tracked allocator and the linked list (their
// allocations count alike): below both, so neither needs the other for it.
#pragma once

#include <cstdint>

// Test side: after `successes` more allocations (tracked ones and list
// nodes alike) every one fails, until the hook is set to -1 again. It stands
// in for a heap that has run out, so every caller's check can be reached.
void jmalloc_fail_after(int64_t successes);
// True when the hook says the allocation about to be made fails.
bool jmalloc_hook_fails();
