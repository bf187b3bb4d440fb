// Fuzz target of the RIB reader: any bytes are read and checked (no Ri call
// is made), within the reader's limits, without a crash or a leak.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "rib/ribreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* diag = fopen("/dev/null", "w");
    RibReader_read_memory(reinterpret_cast<const char*>(data), size, "fuzz", diag, false);
    return 0;
}
