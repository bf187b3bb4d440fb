// The simulated board's bus: every 32-bit board address goes to a device
// model or to memory, whoever makes the access (host-native runtime code
// through hw.h, or an instruction-set simulator).
#include <cstdio>

#include "board/sim/devices.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

// Remembers the last device read, so that a polling loop that can't end becomes a Stall exception.
// Only consecutive reads of one register with one unchanged value add to repeats; a memory read or
// a write through the bus sets it back to 0. A limit of 0 turns the check off.
struct StallWatch {
    uint64_t limit = 5000000;
    uint32_t addr = 0;
    uint32_t value = 0;
    uint64_t repeats = 0;
};

StallWatch& watch() {
    static StallWatch w;
    return w;
}

std::string stall_text(uint32_t a) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "sim: the program waits on device register %08X forever", a);
    return buf;
}

} // namespace

Stall::Stall(uint32_t a) : std::runtime_error(stall_text(a)), addr(a) {}

void set_stall_limit(uint64_t reads) {
    watch().limit = reads;
}

uint32_t bus_read32(uint32_t addr) {
    addr &= ~3u;
    if (addr >= DEVICE_BASE && addr < DEVICE_END) {
        bool hit = false;
        return bus_device_read32(addr, hit);
    }
    watch().repeats = 0;
    uint32_t v = 0;
    // The result is ignored because v stays 0 when the address is not board memory, so such a read
    // gives 0.
    detail::memory_read32(addr, v);
    return v;
}

// The models are asked in turn until one sets hit. An address that none claims reads as 0 with hit
// false, yet still counts for the stall watch.
uint32_t bus_device_read32(uint32_t addr, bool& hit) {
    addr &= ~3u;
    hit = false;
    uint32_t v = detail::sysregs_read(addr, hit);
    if (!hit) {
        v = detail::timer_read(addr, hit);
    }
    if (!hit) {
        v = detail::uart_read(addr, hit);
    }
    if (!hit) {
        v = detail::ps2_read(addr, hit);
    }
    if (!hit) {
        v = detail::video_read(addr, hit);
    }
    if (!hit) {
        v = 0;
    }
    StallWatch& w = watch();
    if (addr == w.addr && v == w.value) {
        // With a limit of 3, the first read only records the value and the fourth equal one
        // throws. Clearing the count first gives a caller that catches Stall a full new run of
        // reads.
        if (w.limit != 0 && ++w.repeats >= w.limit) {
            w.repeats = 0;
            throw Stall(addr);
        }
    } else {
        w.addr = addr;
        w.value = v;
        w.repeats = 0;
    }
    return v;
}

bool bus_device_write32(uint32_t addr, uint32_t value) {
    addr &= ~3u;
    watch().repeats = 0;
    // The chain stops at the first model that claims the address, so false means that none did.
    return detail::sysregs_write(addr, value) || detail::timer_write(addr, value) ||
           detail::uart_write(addr, value) || detail::ps2_write(addr, value) ||
           detail::video_write(addr, value);
}

void bus_write32(uint32_t addr, uint32_t value) {
    addr &= ~3u;
    watch().repeats = 0;
    if (addr >= DEVICE_BASE && addr < DEVICE_END) {
        // registers nobody answers to ignore the write
        (void)bus_device_write32(addr, value);
        return;
    }
    detail::memory_write32(addr, value);
}

uint8_t bus_read8(uint32_t addr) {
    // Byte 0 is the most significant: offset 1 gives a shift of 16, which picks bits 23 to 16.
    uint32_t shift = 8 * (3 - (addr & 3));
    return static_cast<uint8_t>(bus_read32(addr) >> shift);
}

uint16_t bus_read16(uint32_t addr) {
    // Bit 0 of the address is ignored, so offsets 2 and 3 both read the low half.
    uint32_t shift = 8 * (2 - (addr & 2));
    return static_cast<uint16_t>(bus_read32(addr) >> shift);
}

void bus_write8(uint32_t addr, uint8_t value) {
    uint32_t shift = 8 * (3 - (addr & 3));
    if (addr >= DEVICE_BASE && addr < DEVICE_END) {
        // a device register takes the byte in its lane, nothing is read back
        bus_write32(addr, uint32_t{value} << shift);
        return;
    }
    // Memory takes whole words only, so the byte is merged in: AA at offset 1 turns 11223344 into
    // 11AA3344.
    uint32_t w = bus_read32(addr);
    w = (w & ~(0xffu << shift)) | (uint32_t{value} << shift);
    bus_write32(addr, w);
}

void bus_write16(uint32_t addr, uint16_t value) {
    uint32_t shift = 8 * (2 - (addr & 2));
    if (addr >= DEVICE_BASE && addr < DEVICE_END) {
        bus_write32(addr, uint32_t{value} << shift);
        return;
    }
    uint32_t w = bus_read32(addr);
    w = (w & ~(0xffffu << shift)) | (uint32_t{value} << shift);
    bus_write32(addr, w);
}

void reset() {
    detail::memory_reset();
    detail::cpu_reset();
    detail::sysregs_reset();
    detail::timer_reset();
    detail::uart_reset();
    detail::ps2_reset();
    detail::video_reset();
    // This also restores the default limit, so set_stall_limit has to be called after reset to
    // have an effect.
    watch() = StallWatch{};
}

} // namespace sim
