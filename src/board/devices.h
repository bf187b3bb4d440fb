// The board's device interface records: each field is the address of one
// device register, so drivers reach their device through hw_read32 and
// hw_write32 in both builds.
#pragma once

#include <stdint.h>

#include "board/regs.h"

namespace board {

struct uart_regs {
    uint32_t stat;
    uint32_t data;
    uint32_t baud;
};

struct vga_regs {
    uint32_t ctrl;
    uint32_t data;
    uint32_t csr_x;
    uint32_t csr_y;
};

// A PS/2 port; `kind` is the PS/2 driver's (0 none or not initialised,
// 1 keyboard, 2 mouse); the console uses only the registers.
struct ps2_port {
    uint32_t kind;
    uint32_t stat;
    uint32_t data;
};

inline constexpr uint32_t PS2_KIND_NONE = 0;
inline constexpr uint32_t PS2_KIND_KEYBOARD = 1;
inline constexpr uint32_t PS2_KIND_MOUSE = 2;

inline constexpr uart_regs uart_if[2] = {
    {UART0_BASE + UART_STAT, UART0_BASE + UART_DATA, UART0_BASE + UART_BAUD},
    {UART1_BASE + UART_STAT, UART1_BASE + UART_DATA, UART1_BASE + UART_BAUD},
};

inline constexpr vga_regs vga_if = {VGA_CONTROL, VGA_CHAR, VGA_CURSOR_COL, VGA_CURSOR_ROW};

extern ps2_port ps2_if[2];

// 0 for the types 0 and 1, 2 for anything else.
int GetPort(int type);

} // namespace board
