// The one door to hardware. Everything the board runtime and the image module
// do to devices and to the processor's control registers goes through these
// functions. In the board build they are volatile accesses and mfc0/mtc0; in
// the host build they reach the simulated board (board/sim/).
#pragma once

#include <cstdint>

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
