// The host process's heap policy for the renderer's per-frame storage.
#include <malloc.h>

#include "host/host_heap.h"

namespace sim {

void keep_host_heap() {
#if defined(__GLIBC__)
    // Large blocks come from the heap instead of mappings of their own (up to
    // the largest threshold the library accepts), and released memory stays
    // in the process up to the limit below instead of going back at once.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

} // namespace sim
