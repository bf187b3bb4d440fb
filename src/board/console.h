// The console: numbered output and input channels over the serial ports, the
// character screen and the PS/2 keyboards, their polling drivers, the
// keyboard's scan-code decoding and the hexadecimal printing routines of the
// exception report and the debug monitor (all on output channel 0).
#pragma once

#include <stdint.h>

#include "board/devices.h"

namespace board {

// Device kinds of a channel.
inline constexpr uint32_t CON_NONE = 0;
inline constexpr uint32_t CON_UART = 1;
inline constexpr uint32_t CON_KEYBOARD = 2;
inline constexpr uint32_t CON_SCREEN = 3;

struct con_if {
    uint32_t kind;
    const void* dev; // uart_regs, ps2_port or vga_regs by kind
};

inline constexpr int CON_CHANNELS = 4;
extern const con_if con_if_out[CON_CHANNELS];
extern const con_if con_if_in[CON_CHANNELS];

// A channel outside 0 to 3 has no device.
void _putchar(int channel, int ch);  // with line-end handling
void writechar(int channel, int ch); // unchanged
// Waits for one character, sign-extended from 8 bits; -1 at once for a
// channel without an input device.
int readchar(int channel);
void flush(int channel);
int _getchar();

// Drivers. A null device record does nothing (reads give -1).
void UART_writechar(const uart_regs* port, int ch);
int UART_readchar(const uart_regs* port);
int PS2_readchar(const ps2_port* port);
int con_readchar(const ps2_port* port);
void cg_writechar(const vga_regs* screen, int ch);
void cg_set_csr_x(const vga_regs* screen, uint32_t x);
void cg_set_csr_y(const vga_regs* screen, uint32_t y);
void cg_clr_line(const vga_regs* screen);
void cg_clr_screen(const vga_regs* screen);

// The screen through vga_if.
void Screen_clr();
void Screen_line_clr();
void Screen_csr_set_x(uint32_t x);
void Screen_csr_set_y(uint32_t y);
uint32_t Screen_get_resx();
uint32_t Screen_get_resy();
uint32_t Screen_get_fps();

// Keyboard decoding: one entry per key of scan-code set 2 (code, character
// unshifted, with shift, with alt; 0 where the key gives nothing), ended by
// an entry with code 0.
struct keymap_entry {
    uint8_t code;
    uint8_t normal;
    uint8_t shift;
    uint8_t alt;
};
inline constexpr int KEYMAP_KEYS = 50;
extern const keymap_entry __keymap_german[KEYMAP_KEYS + 1];

// Modifier bits of `mode`.
inline constexpr uint32_t KBD_SHIFT = 1;
inline constexpr uint32_t KBD_ALT = 2;
inline constexpr uint32_t KBD_CONTROL = 4;
// The keyboard's three flags, kept between calls; they start clear.
struct kbd_state {
    uint32_t mode;
    bool nextrelease;
    bool extended;
};
extern kbd_state con_kbd;

// Printing on output channel 0.
int sputs(const char* text); // returns the number of characters written
void print_byte(uint32_t b); // two upper-case hexadecimal digits
void print_word(uint32_t w); // eight, most significant first
void memdump(const void* data, int relative, int per_line, int length);
void PrintBuffer8(const void* data, int per_line, int length);
// Formatted output on output channel 0, in order with sputs (the library's
// standard output is buffered, and on the host it is the host's). A text
// longer than CON_PRINTF_MAX characters is cut there. Returns the number of
// characters written.
inline constexpr int CON_PRINTF_MAX = 127;
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace board
