// The host build's door to hardware: every function of hw.h reaches the
// simulated board.
#include "board/hw.h"

#include "board/sim/devices.h"
#include "board/sim/sim.h"

// A device read here has its side effects, such as taking a byte from a queue, and may throw
// sim::Stall.
uint32_t hw_read32(uint32_t addr) {
    return sim::bus_read32(addr);
}
void hw_write32(uint32_t addr, uint32_t value) {
    sim::bus_write32(addr, value);
}

// Same path as hw_read32, since the bus tells memory from devices by the address alone.
uint32_t hw_mem_read32(uint32_t addr) {
    return sim::bus_read32(addr);
}
void hw_mem_write32(uint32_t addr, uint32_t value) {
    sim::bus_write32(addr, value);
}

// An object already in board memory keeps its own address; others get a window slot that lasts
// until release, hand-over or reset.
uint32_t hw_address_of(const void* p, uint32_t size) {
    return sim::detail::memory_map(p, size);
}
void hw_address_release(const void* p) {
    sim::detail::memory_unmap(p);
}
// The mapping ends whatever the result. True means the screen now owns the block and frees it
// later; false leaves it with the caller.
bool hw_address_hand_over(void* p) {
    return sim::detail::memory_hand_over(p);
}

void* hw_pointer(uint32_t addr) {
    return sim::mem_pointer(addr);
}

uint32_t hw_extent(uint32_t addr) {
    return sim::mem_extent(addr);
}

uint32_t hw_monitor_end() {
    return board::EXCEPTION_VECTOR + 0x80;
}

// Creates no mapping. An object without a board address yields the low 32 bits of its host
// pointer.
uint32_t hw_address_unmapped(const void* p) {
    uint32_t a = sim::mem_address(p);
    return a != 0 ? a : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

uint32_t CP0_SR_read() {
    return sim::cpu().sr;
}
void CP0_SR_write(uint32_t value) {
    sim::cpu().sr = value;
    // An interrupt already pending in Cause is delivered inside this call if the new value enables
    // it.
    sim::check_interrupts();
}
uint32_t CP0_CR_read() {
    return sim::cpu().cause;
}
void CP0_CR_write(uint32_t value) {
    // only the two software-interrupt bits of Cause are writable
    sim::cpu().cause = (sim::cpu().cause & ~0x300u) | (value & 0x300u);
    sim::check_interrupts();
}
uint32_t CP0_PRID_read() {
    return sim::cpu().prid;
}
uint32_t CP0_TR_read() {
    return sim::cpu().tr;
}
void CP0_TR_write(uint32_t value) {
    sim::cpu().tr = value;
}
void CP0_TR_read_ptr(uint32_t* dst) {
    *dst = sim::cpu().tr;
}
void CP0_TR_write_ptr(const uint32_t* src) {
    sim::cpu().tr = *src;
}

void ICACHE_invalidate_all() {
    sim::detail::cache_op(0x20);
}
void ICACHE_invalidate_at(uint32_t addr) {
    // The address must be in TR first, because cache_op logs TR with the operation. It stays there
    // afterwards.
    CP0_TR_write(addr);
    sim::detail::cache_op(0x21);
}
void DCACHE_invalidate_all() {
    sim::detail::cache_op(0x22);
}
void DCACHE_invalidate_at(uint32_t addr) {
    CP0_TR_write(addr);
    sim::detail::cache_op(0x23);
}
