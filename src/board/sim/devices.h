// Inside the simulated board: how the bus reaches each device model and the
// memory. Not for the board runtime or tests (they use sim.h).
#pragma once

#include <cstdint>

namespace sim::detail {

// Each device answers reads and writes of its own register addresses; `hit`
// is set when the address is one of its registers.
uint32_t timer_read(uint32_t addr, bool& hit);
bool timer_write(uint32_t addr, uint32_t value);
void timer_reset();

uint32_t uart_read(uint32_t addr, bool& hit);
bool uart_write(uint32_t addr, uint32_t value);
void uart_reset();

uint32_t ps2_read(uint32_t addr, bool& hit);
bool ps2_write(uint32_t addr, uint32_t value);
void ps2_reset();

uint32_t video_read(uint32_t addr, bool& hit);
bool video_write(uint32_t addr, uint32_t value);
void video_reset();
// The object at [base, base + size) is about to be released.
void video_object_released(uint32_t base, uint32_t size);
// The same for a block of malloc at host address p: true when the screen
// shows it and keeps it (releasing it with free when the screen is pointed
// elsewhere or the board is reset).
bool video_object_handed_over(uint32_t base, uint32_t size, void* p);

void sysregs_reset();
uint32_t sysregs_read(uint32_t addr, bool& hit);
bool sysregs_write(uint32_t addr, uint32_t value);

// Board memory and mapped objects.
void memory_reset();
bool memory_read32(uint32_t addr, uint32_t& value);
bool memory_write32(uint32_t addr, uint32_t value);
// Maps and retires host objects (hw_address_of, hw_address_release).
uint32_t memory_map(const void* p, uint32_t size);
void memory_unmap(const void* p);
// Retires a block of malloc that the screen may keep (hw_address_hand_over).
bool memory_hand_over(void* p);
// Whether addr is board memory proper (not a mapped object, not the window).
bool memory_is_ram(uint32_t addr);
// The mapped object whose range holds addr: its base and size; false if none.
bool memory_mapping_at(uint32_t addr, uint32_t& base, uint32_t& size);

// Called when a word of board memory is written from outside the emulated
// processor (board layout only), so that the emulator drops its decoded copy.
// Null (the default) calls nothing.
void memory_set_code_write_hook(void (*hook)(uint32_t addr));

// The processor's part of taking an exception at pc: Cause (code, the
// coprocessor number `ce`, bit 31 in a delay slot), EPC, the push of the
// Status KU/IE pairs. Returns the vector to go to.
uint32_t cp0_exception_entry(uint32_t code, uint32_t pc, bool delay_slot, unsigned ce);

void cpu_reset();
// Logs a cache operation with the cache-address register as it is.
void cache_op(uint32_t op);

} // namespace sim::detail
