// Tracked allocation: a thin layer over the heap that counts the blocks still
// outstanding, so a run can end with an allocation report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/alloc_fail.h"
#include "core/linkedlist.h"

// Tracked blocks allocated and not yet released.
extern int32_t nmallocs;
// The allocation register. The tracked allocator does not add to it, so the
// report's byte total and entry count are 0.
extern LinkedList* pMallocs;

// Null when the heap cannot supply the block; only blocks handed out are counted.
void* jmalloc(size_t size);
// Callers never pass null.
void jfree(void* p);
// The block goes to another owner, who releases it with free(): it is no
// longer outstanding.
void jdisown(void* p);
// Prints "Memory leak : %d bytes, n=%d, count=%d\n" on the standard output.
void jstats();
