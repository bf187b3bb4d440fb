// The emulated processor's state where a run stops, for the tests that hold
// the fast loop to the single-step loop.
#pragma once

#include <cstdint>
#include <cstring>

#include "emu/emu.h"
#include "board/sim/sim.h"

struct EmuSnapshot {
    uint32_t r[32];
    uint32_t hi, lo, pc, sr, cause, epc, badvaddr;
    uint64_t instructions;
    sim::EmuStop stop;
    bool operator==(const EmuSnapshot&) const = default;
};

// The state now, after a run that stopped for `stop`.
inline EmuSnapshot emu_snapshot(sim::EmuStop stop) {
    const sim::Cpu& c = sim::cpu();
    EmuSnapshot s{};
    std::memcpy(s.r, c.r, sizeof s.r);
    s.hi = c.hi;
    s.lo = c.lo;
    s.pc = c.pc;
    s.sr = c.sr;
    s.cause = c.cause;
    s.epc = c.epc;
    s.badvaddr = c.badvaddr;
    s.instructions = sim::emu_instructions();
    s.stop = stop;
    return s;
}
