// Fuzz target of the disassembler: any word at any address with any options
// gives one zero-terminated line that fits the caller's buffer, and a class
// the debug monitor knows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/disasm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9)
        return 0;
    // big-endian, as the board stores them
    const auto be32 = [](const uint8_t* p) {
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    };
    const uint32_t pc = be32(data);
    const uint32_t word = be32(data + 4);
    const uint8_t options = data[8];

    char text[TDIS_TEXT_SIZE + 16];
    memset(text, 0x5a, sizeof text);
    uint32_t used = 1, target = 1, base = 1;
    const int32_t cls = tdisasm(text, pc, word, options, &used, &target, &base);
    if (memchr(text, 0, TDIS_TEXT_SIZE) == nullptr)
        abort(); // not terminated within the buffer
    for (size_t i = TDIS_TEXT_SIZE; i < sizeof text; i++)
        if (text[i] != 0x5a)
            abort(); // wrote past the buffer
    if (cls < TDIS_CLASS_LOADSTORE || cls > TDIS_CLASS_JUMPREG)
        abort();
    return 0;
}
