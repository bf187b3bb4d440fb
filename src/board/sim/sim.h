// The simulated board (host build only): board memory at the board's 32-bit
// addresses, the device models behind the register map, the processor's
// register file and coprocessor-0 state, and exception delivery. The host
// implementation of hw.h goes through the bus below; the board emulator's
// processor (emu.h) uses the same bus. Everything here is the test side of
// the board.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The exception vector of the processor (general exceptions, BEV clear).
inline constexpr uint32_t EMU_VECTOR = 0x40000080;
// PRId: an R3000A (implementation 2, revision 0x30)
inline constexpr uint32_t EMU_PRID = 0x00000230;

// ---- the whole board ----

// A fresh board: memory, CPU/CP0 state, every device, every hook and mapping.
void reset();

// ---- the host process ----

// ---- the bus of 32-bit board addresses ----

// Board memory: 0x40000000 up to 0x80000000 (program memory from 0x40000000,
// the heap from the end of the program, the stack below 0x7fffeff0), zero at
// reset. Objects mapped with hw_address_of live in a window of the heap.
inline constexpr uint32_t RAM_BASE = 0x40000000;
inline constexpr uint32_t RAM_END = 0x80000000; // exclusive
inline constexpr uint32_t MAP_WINDOW_BASE = 0x60000000;
inline constexpr uint32_t MAP_WINDOW_END = 0x70000000; // exclusive
// The host program occupies no board memory; its zero-initialised data ends
// here, where the heap starts.
inline constexpr uint32_t HOST_PROGRAM_END = 0x40100000;

// The device registers of the register map lie in [DEVICE_BASE, DEVICE_END).
inline constexpr uint32_t DEVICE_BASE = 0xa0000000;
inline constexpr uint32_t DEVICE_END = 0xa0040000; // exclusive

// Two layouts of board memory. The host build's (the default after reset):
// each word is held in host byte order, so host code may use a pointer into
// board memory as a word pointer, and host objects are mapped into a window
// at MAP_WINDOW_BASE. The board's own, which the emulator uses: big-endian
// bytes (byte 0 of a word, at the lowest address, is its most significant),
// contiguous from RAM_BASE to RAM_END, no window (hw_address_of of a host
// object throws). Bus word accesses give the same values in both layouts.
void memory_use_board_layout();
bool memory_board_layout();

// Word accesses (the low two address bits are ignored). A device register
// address goes to its device model with its side effects; a memory address
// to board memory or to a mapped object; anything else reads 0 and ignores
// writes.
uint32_t bus_read32(uint32_t addr);
void bus_write32(uint32_t addr, uint32_t value);
// A word access in the device window that says whether a device answered
// (false for a hole, which reads 0 and takes nothing).
uint32_t bus_device_read32(uint32_t addr, bool& answered);
bool bus_device_write32(uint32_t addr, uint32_t value);
// Byte and halfword accesses use the board's big-endian lanes within a word:
// byte 0 of a word is its most significant byte.
uint8_t bus_read8(uint32_t addr);
void bus_write8(uint32_t addr, uint8_t value);
uint16_t bus_read16(uint32_t addr);
void bus_write16(uint32_t addr, uint16_t value);

// The host object at a board memory address: a pointer into board memory or
// into a mapped object, null for anything else (devices, unmapped space).
// Board memory is one contiguous host region, so the pointer may be used for
// any length up to RAM_END; a mapped object's only up to its size.
void* mem_pointer(uint32_t addr);
// The board address of a host pointer into board memory or into a mapped
// object; 0 when p is neither.
uint32_t mem_address(const void* p);
// The bytes from addr to the end of board memory or of the mapped object that
// holds it; 0 where mem_pointer is null.
uint32_t mem_extent(uint32_t addr);

// Zeroes [addr, addr + size) of board memory (clipped to it); whole pages
// are given back to the host rather than written, so clearing a large range
// commits no memory.
void mem_clear(uint32_t addr, uint32_t size);

// Thrown when the program polls one device register for a value that never
// changes (for instance reading a serial port nobody sends to), so that a
// test waiting for input it was not given fails instead of hanging.
struct Stall : std::runtime_error {
    explicit Stall(uint32_t a);
    uint32_t addr;
};
// Consecutive identical reads of one device register before Stall (default
// 5000000; 0 turns the check off).
void set_stall_limit(uint64_t reads);

// ---- the processor ----

struct Cpu {
    uint32_t r[32] = {}; // general registers; r[29] is sp
    uint32_t hi = 0, lo = 0;
    uint32_t pc = 0; // the instruction the program is at
    // coprocessor 0
    uint32_t sr = 0;       // Status (12)
    uint32_t cause = 0;    // Cause (13)
    uint32_t epc = 0;      // EPC (14)
    uint32_t badvaddr = 0; // BadVAddr (8)
    uint32_t prid = 0;     // PRId (15)
    uint32_t tr = 0;       // register 31, the cache-address register
};
// The register file. At reset sp is 0x7fffeff0, pc 0x40000000, the rest 0
// but PRId.
Cpu& cpu();

// One cache operation (function codes 0x20 to 0x23) with register 31 at the
// time, in the order they were made: the latest ones, at least
// CACHE_OPS_KEPT of them (all, while there were fewer), at most twice that.
struct CacheOp {
    uint32_t op;
    uint32_t addr;
};
inline constexpr size_t CACHE_OPS_KEPT = 1024;
const std::vector<CacheOp>& cache_ops();

// Delivers an exception at the current pc as the hardware and the entry code
// do: Cause gets the code (and bit 31 when the instruction is in a branch
// delay slot), EPC the pc (the branch's address, pc - 4, in a delay slot),
// BadVAddr the address for the address-error and TLB codes, the Status
// interrupt/mode stack is pushed; the frame is built 32 KB below sp (rounded
// down to 8) from the register file and handed to the dispatcher with sp 16
// bytes below it; then the registers are restored from the frame, Status
// from the frame with the stack popped, and the program resumes at the
// frame's EPC (cpu().pc). A halt in a handler unwinds to run().
void raise_exception(uint32_t code, uint32_t badvaddr = 0, bool delay_slot = false);
// The system-call instruction at pc: raise_exception(8).
void syscall();

// Interrupt lines 0 to 7 are Cause bits 8 to 15. Lines 0 and 1 are the
// software bits (CP0_CR_write); lines 2 to 7 are held by devices. Under the
// emulator line 2 is the debug key (Ctrl-T on serial port 0, see emu.h) and
// lines 3 to 7 are unused.
void set_interrupt_line(unsigned line, bool level);
// Delivers an interrupt when one is pending, enabled in the Status mask and
// interrupts are on (Status bit 0); returns whether it did. The program's
// writes of Status and Cause check this too, as the hardware would; nothing
// re-checks after the return from an exception, so a handler that leaves its
// line pending is not entered again by itself.
bool check_interrupts();
// A device pulse on line 2 to 7: the line is raised, an interrupt delivered
// when enabled, and the line lowered again.
void raise_interrupt(unsigned line);

// ---- running a program ----

// Runs `program` as the board program. Returns the status passed to _exit
// when the program halts there (the board's endless loop), else the
// program's own result.
int run(const std::function<int()>& program);
// The simulator's halted state: _exit stops the program here. Inside run()
// this unwinds back to run(); outside it ends the host process.
[[noreturn]] void halt(int status);
bool halted();

// ---- timer ----

// The host's monotonic clock since reset (the default).
void timer_use_host_clock();
// A virtual clock from `start_us` that advances by `step_us` on every read of
// either timer register, so busy-waits finish at once and deterministically.
void timer_use_virtual(uint64_t start_us = 0, uint32_t step_us = 1);
// An outside clock (the emulator's instruction count): the timer's time is
// now_us() plus what writes of the timer registers moved it by.
void timer_use_clock(std::function<uint64_t()> now_us);
// The timer's time in microseconds now (does not advance the virtual clock).
uint64_t timer_now_us();

// ---- serial ports 0 and 1 ----

// Bytes the port will receive, queued after those still waiting.
void uart_receive(int port, std::string_view bytes);
// Everything the program sent, in order; and forgetting it.
std::string uart_sent(int port);
void uart_clear_sent(int port);
uint32_t uart_baud(int port);
// Status reads the transmitter stays busy after each byte (default 1), and
// bytes written while it was busy (a driver that does not wait).
void uart_set_tx_busy_reads(int port, uint32_t reads);
uint32_t uart_overruns(int port);
// Bytes the program has sent through the port since reset.
uint64_t uart_sent_count(int port);
// Also copy every byte sent to a host stream (null: none, the default).
void uart_echo(int port, std::FILE* stream);
// Called when the program reads the port's status or data register while
// nothing waits in the receiver; it may queue bytes with uart_receive, which
// that very read then sees (null: none, the default).
void uart_set_rx_empty_hook(int port, std::function<void()> hook);

// ---- video interface and character screen ----

struct Frame {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> words; // pixel words in memory order: word y*width + x
};
// What the screen shows now: screen-info width x height words read from the
// store at frame-buffer address 0 when control bit 1 is set and the address
// maps to memory (words beyond a mapped object read as 0); false when
// nothing is shown.
bool video_snapshot(Frame& out);
// A picture of its own size: width x height words of the store at board
// address `addr` (as video_snapshot reads them); false when the address maps
// to no memory or the size is empty or beyond 2^28 words.
bool video_read_picture(uint32_t addr, uint32_t width, uint32_t height, Frame& out);
// The store frame-buffer address 0 points at.
uint32_t video_store_address();
// Called by hw_address_release and hw_address_hand_over when the object
// released is the store the screen shows, with the frame as shown at that
// moment; afterwards the screen keeps showing that frame (a copy, or the
// store handed over) until a frame-buffer address register is written again.
void video_set_release_hook(std::function<void(const Frame&)> hook);
// Called at the same moments, after the hook, without the frame (which is
// then not copied for it).
void video_set_release_notice(std::function<void()> notice);
// Also copy every character code written to the character-data register, as
// the byte written, to a host stream (null: none, the default).
void video_echo(std::FILE* stream);
// Called before a frame-buffer address register (0 or 1) takes a new value.
void video_set_fb_write_hook(std::function<void(int reg, uint32_t addr)> hook);
// The character screen, rows joined by '\n', trailing blanks trimmed (each
// cell's character code as one byte).
std::string screen_text();
uint32_t screen_columns(); // screen width / 8
uint32_t screen_rows();    // screen height / 16
// The cursor as the screen keeps it.
uint32_t screen_cursor_col();
uint32_t screen_cursor_row();
// The screen-information register's fields (default 800 x 600 at 60 Hz); a
// new mode clears the character screen.
void video_set_mode(uint32_t width, uint32_t height, uint32_t rate);
// The screen-information register's fields as they are.
void video_mode(uint32_t& width, uint32_t& height, uint32_t& rate);

// ---- PS/2 ports 0 and 1 ----

enum class Ps2Device { None, Keyboard, Mouse };
// At reset port 0 has a keyboard (scan-code set 2) and port 1 a mouse.
void ps2_attach(int port, Ps2Device device);
// Bytes the device sends by itself (scan codes of keys typed).
void ps2_type(int port, const std::vector<uint8_t>& bytes);
// Every byte the program wrote to the port's data register.
std::vector<uint8_t> ps2_sent(int port);
// The keyboard's current scan-code set (kept across a reset command, so a
// test can choose it) and every LED value it was given.
void ps2_keyboard_set_scan_set(int port, uint8_t set);
uint8_t ps2_keyboard_scan_set(int port);
std::vector<uint8_t> ps2_keyboard_leds(int port);
// The code the keyboard sends after the acknowledge of a reset (0xaa, passed,
// by default).
void ps2_keyboard_set_self_test(int port, uint8_t code);

// ---- the rest of the system registers ----

uint32_t led_port();
uint32_t sys_control();

} // namespace sim
