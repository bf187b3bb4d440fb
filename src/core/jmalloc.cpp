// Tracked allocation.
#include "core/jmalloc.h"

#include <cstdio>
#include <cstdlib>

int32_t nmallocs = 0;
LinkedList* pMallocs = nullptr;

void* jmalloc(size_t size) {
    if (jmalloc_hook_fails())
        return nullptr;
    // a zero-byte request still gets a real block, so every counted block can be released
    void* p = std::malloc(size == 0 ? 1 : size);
    // a block that could not be had is not outstanding: callers see null and release nothing
    if (p != nullptr)
        ++nmallocs;
    return p;
}

void jfree(void* p) {
    --nmallocs;
    std::free(p);
}

void jdisown(void* p) {
    (void)p;
    --nmallocs;
}

void jstats() {
    uint32_t bytes = 0;
    int32_t entries = 0;
    for (LinkedList* n = LinkedList_find_first(pMallocs); n != nullptr; n = n->next) {
        bytes += n->size;
        ++entries;
    }
    std::printf("Memory leak : %d bytes, n=%d, count=%d\n", static_cast<int>(bytes), entries,
                nmallocs);
}
