// PS/2 controller driver: resets the devices on the two PS/2 ports, tells a
// keyboard from a mouse, reads their identification, puts a keyboard into
// scan-code set 2 and a mouse into stream mode. Reports on the standard output.
#pragma once

#include <stdint.h>

#include "board/devices.h"

namespace board {

// Results: a received byte (0 to 255) or 0 for success, else one of these
// (negative as signed 32-bit numbers).
inline constexpr int32_t PS2_TIMEOUT = static_cast<int32_t>(0x81000001);
inline constexpr uint32_t PS2_NOACK = 0x81010000; // OR the byte received

int PS2_get_num_if();
ps2_port* PS2_get_if(int n); // null for n outside 0 and 1
void PS2_byte_write(int port, uint32_t b);
// Checks once, then up to tries - 1 more times a millisecond apart.
int32_t PS2_byte_read(int port, int tries);
int32_t PS2_flush(int port);
int32_t PS2_cmd(int port, uint32_t byte, int tries);
// 1 for a keyboard, 2 for a mouse, or a negative error code.
int32_t PS2_init(int port);

} // namespace board
