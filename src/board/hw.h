// The one door to hardware. Everything the board runtime and the image module
// do to devices and to the processor's control registers goes through these
// functions. In the board build they are volatile accesses and mfc0/mtc0; in
// the host build they reach the simulated board (board/sim/).
#pragma once

#include <stdint.h>

#include "board/regs.h"

// Bytes of program memory from the program's start to the stack top: the most
// any one purpose (a frame's buffers) can have on the board.
inline constexpr uint64_t HW_PROGRAM_MEMORY_BYTES = board::STACK_TOP - board::PROGRAM_BASE;

#if defined(__mips__)

// The board: registers and memory are where their addresses say; coprocessor
// 0 is reached with mfc0 and mtc0.
inline uint32_t hw_read32(uint32_t addr) {
    return *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(addr));
}
inline void hw_write32(uint32_t addr, uint32_t value) {
    *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(addr)) = value;
}
inline uint32_t hw_mem_read32(uint32_t addr) {
    return hw_read32(addr);
}
inline void hw_mem_write32(uint32_t addr, uint32_t value) {
    hw_write32(addr, value);
}
inline uint32_t hw_address_of(const void* p, uint32_t) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
inline void hw_address_release(const void*) {}
inline bool hw_address_hand_over(void*) {
    return false;
}
inline void* hw_pointer(uint32_t addr) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(addr));
}
inline uint32_t hw_address_unmapped(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
extern "C" char _monitor_end[]; // the linker script's end of the monitor's code
inline uint32_t hw_monitor_end() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(_monitor_end));
}
inline uint32_t hw_extent(uint32_t addr) {
    return 0xffffffffu - addr;
}

inline uint32_t CP0_SR_read() {
    uint32_t v;
    __asm__ __volatile__("mfc0 %0, $12" : "=r"(v));
    return v;
}
inline void CP0_SR_write(uint32_t value) {
    __asm__ __volatile__("mtc0 %0, $12\n\tnop" : : "r"(value) : "memory");
}
inline uint32_t CP0_CR_read() {
    uint32_t v;
    __asm__ __volatile__("mfc0 %0, $13" : "=r"(v));
    return v;
}
inline void CP0_CR_write(uint32_t value) {
    __asm__ __volatile__("mtc0 %0, $13\n\tnop" : : "r"(value) : "memory");
}
inline uint32_t CP0_PRID_read() {
    uint32_t v;
    __asm__ __volatile__("mfc0 %0, $15" : "=r"(v));
    return v;
}
inline uint32_t CP0_TR_read() {
    uint32_t v;
    __asm__ __volatile__("mfc0 %0, $31" : "=r"(v));
    return v;
}
inline void CP0_TR_write(uint32_t value) {
    __asm__ __volatile__("mtc0 %0, $31\n\tnop" : : "r"(value) : "memory");
}
inline void CP0_TR_read_ptr(uint32_t* dst) {
    *dst = CP0_TR_read();
}
inline void CP0_TR_write_ptr(const uint32_t* src) {
    CP0_TR_write(*src);
}

// the board's cache operations are coprocessor-0 functions 0x20 to 0x23
inline void ICACHE_invalidate_all() {
    __asm__ __volatile__(".word 0x42000020" : : : "memory");
}
inline void ICACHE_invalidate_at(uint32_t addr) {
    CP0_TR_write(addr);
    __asm__ __volatile__(".word 0x42000021" : : : "memory");
}
inline void DCACHE_invalidate_all() {
    __asm__ __volatile__(".word 0x42000022" : : : "memory");
}
inline void DCACHE_invalidate_at(uint32_t addr) {
    CP0_TR_write(addr);
    __asm__ __volatile__(".word 0x42000023" : : : "memory");
}

#else

// A device register (32-bit board address), read or written as a whole word.
uint32_t hw_read32(uint32_t addr);
void hw_write32(uint32_t addr, uint32_t value);

// A word of program memory (the debug monitor patches code through these).
uint32_t hw_mem_read32(uint32_t addr);
void hw_mem_write32(uint32_t addr, uint32_t value);

// The 32-bit board address of an object of `size` bytes (for instance the
// pixel store handed to the video interface). On the board this is the
// pointer itself; the host maps the object into the board's address space.
uint32_t hw_address_of(const void* p, uint32_t size);
// The object is about to be released. On the board nothing happens (the video
// interface keeps scanning the memory); the host keeps what the screen shows.
void hw_address_release(const void* p);
// The object, a block of malloc, is about to be released: true when the host
// keeps it instead, because the video interface shows it (it goes with free
// once the screen is pointed elsewhere), false when the caller frees it. On
// the board nothing is kept: the interface goes on scanning the memory.
bool hw_address_hand_over(void* p);

// Coprocessor 0.
uint32_t CP0_SR_read();
void CP0_SR_write(uint32_t value);
uint32_t CP0_CR_read();
void CP0_CR_write(uint32_t value);
uint32_t CP0_PRID_read();
uint32_t CP0_TR_read();
void CP0_TR_write(uint32_t value);
void CP0_TR_read_ptr(uint32_t* dst);
void CP0_TR_write_ptr(const uint32_t* src);

// Board cache operations.
void ICACHE_invalidate_all();
void ICACHE_invalidate_at(uint32_t addr);
void DCACHE_invalidate_all();
void DCACHE_invalidate_at(uint32_t addr);

// The object at a board address (for instance a text a system call names):
// on the board the address itself; on the host null for an address that is
// not board memory or a mapped object.
void* hw_pointer(uint32_t addr);
// The board address of an object without mapping it: on the board the
// pointer itself; on the host the address of a pointer into board memory or
// a mapped object, and the low 32 bits of any other pointer.
uint32_t hw_address_unmapped(const void* p);
// How many bytes from a board address on may be used through hw_pointer: on
// the board everything up to the top of the address space; on the host the
// rest of board memory or of the mapped object, 0 where hw_pointer is null.
uint32_t hw_extent(uint32_t addr);

// The end of the code that runs from the exception vector on before a
// program's code can: the vector, the exception entry, the debug monitor
// and the runtime routines it calls (on the host: the vector's slot).
uint32_t hw_monitor_end();

#endif
