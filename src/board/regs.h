// The board's register map: every device register is a 32-bit word at a
// fixed physical address.
#pragma once

#include <stdint.h>

namespace board {

inline constexpr uint32_t LED_PORT = 0xa0000000;
inline constexpr uint32_t TIMER_USEC = 0xa0000008;
inline constexpr uint32_t TIMER_SEC = 0xa000000c;
inline constexpr uint32_t SYS_CONTROL = 0xa0000018;

inline constexpr uint32_t UART0_BASE = 0xa0010000;
inline constexpr uint32_t UART1_BASE = 0xa0010100;
inline constexpr uint32_t UART_DATA = 0x0; // offsets within a serial port
inline constexpr uint32_t UART_STAT = 0x4;
inline constexpr uint32_t UART_BAUD = 0x8;
inline constexpr uint32_t UART_STAT_TX_BUSY = 0x1;
inline constexpr uint32_t UART_STAT_RX_READY = 0x10;

inline constexpr uint32_t PS2_0_BASE = 0xa0010200;
inline constexpr uint32_t PS2_1_BASE = 0xa0010300;
inline constexpr uint32_t PS2_DATA = 0x0;
inline constexpr uint32_t PS2_STAT = 0x4;
inline constexpr uint32_t PS2_STAT_TX_READY = 0x1;
inline constexpr uint32_t PS2_STAT_RX_READY = 0x4;
inline constexpr uint32_t PS2_STAT_PASS = 0x40;

inline constexpr uint32_t VGA_BASE = 0xa0030000;
inline constexpr uint32_t VGA_CONTROL = VGA_BASE + 0x00;
inline constexpr uint32_t VGA_CHAR = VGA_BASE + 0x04;
inline constexpr uint32_t VGA_CURSOR_COL = VGA_BASE + 0x08;
inline constexpr uint32_t VGA_CURSOR_ROW = VGA_BASE + 0x0c;
inline constexpr uint32_t VGA_SCREEN_INFO = VGA_BASE + 0x14;
inline constexpr uint32_t VGA_FB_ADDR0 = VGA_BASE + 0x18;
inline constexpr uint32_t VGA_FB_ADDR1 = VGA_BASE + 0x1c;
inline constexpr uint32_t VGA_CTRL_READY = 0x1;
inline constexpr uint32_t VGA_CTRL_SHOW_FRAME = 0x2;
inline constexpr uint32_t VGA_CTRL_CLEAR_SCREEN = 0x10;
inline constexpr uint32_t VGA_CTRL_CLEAR_LINE = 0x20;

// The system registers by their runtime names: serial port 0 is the system
// serial port, and `baudrate` is the value for its baud-rate register.
inline constexpr uint32_t sys_led_port = LED_PORT;
inline constexpr uint32_t sys_timer_usec = TIMER_USEC;
inline constexpr uint32_t sys_timer_sec = TIMER_SEC;
inline constexpr uint32_t sys_control = SYS_CONTROL;
inline constexpr uint32_t sys_uart_data = UART0_BASE + UART_DATA;
inline constexpr uint32_t sys_uart_stat = UART0_BASE + UART_STAT;
inline constexpr uint32_t sys_uart_baud = UART0_BASE + UART_BAUD;
inline constexpr uint32_t baudrate = 13;

inline constexpr uint32_t PROGRAM_BASE = 0x40000000;
// program memory is [PROGRAM_BASE, MEMORY_END)
inline constexpr uint32_t MEMORY_END = 0x80000000;
inline constexpr uint32_t EXCEPTION_VECTOR = 0x40000080;
inline constexpr uint32_t STACK_TOP = 0x7fffeff0;

} // namespace board
