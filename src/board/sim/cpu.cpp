// The simulated processor's state: the register file, coprocessor 0 and the
// cache-operation log; running a program and its halted state.
#include <cstdlib>

#include "board/regs.h"
#include "board/sim/devices.h"
#include "board/sim/emu.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

struct Machine {
    Cpu cpu;
    std::vector<CacheOp> cache_ops;
    bool halted = false;
    int status = 0;
    int running = 0; // nesting of run()
};

Machine& machine() {
    static Machine m;
    return m;
}

// unwinds from _exit back to run()
struct HaltSignal {
    int status;
};

} // namespace

Cpu& cpu() {
    return machine().cpu;
}

const std::vector<CacheOp>& cache_ops() {
    return machine().cache_ops;
}

int run(const std::function<int()>& program) {
    Machine& m = machine();
    m.halted = false;
    ++m.running;
    try {
        int r = program();
        --m.running;
        return r;
    } catch (const HaltSignal& h) {
        --m.running;
        return h.status;
    } catch (...) {
        --m.running;
        throw;
    }
}

void halt(int status) {
    Machine& m = machine();
    m.halted = true;
    m.status = status;
    if (m.running > 0) {
        throw HaltSignal{status};
    }
    std::exit(status);
}

bool halted() {
    return machine().halted;
}
int halt_status() {
    return machine().status;
}

namespace detail {

void cache_op(uint32_t op) {
    // the log keeps the latest operations only, so that a long run's memory
    // stays bounded: past twice the kept number the older half goes
    std::vector<CacheOp>& log = machine().cache_ops;
    if (log.size() >= 2 * CACHE_OPS_KEPT) {
        log.erase(log.begin(),
                  log.begin() + static_cast<std::ptrdiff_t>(log.size() - CACHE_OPS_KEPT));
    }
    log.push_back(CacheOp{op, machine().cpu.tr});
}

void cpu_reset() {
    Machine& m = machine();
    m.cpu = Cpu{};
    m.cpu.r[29] = board::STACK_TOP;
    m.cpu.pc = board::PROGRAM_BASE;
    m.cpu.prid = EMU_PRID;
    m.cache_ops.clear();
    m.halted = false;
    m.status = 0;
}

} // namespace detail
} // namespace sim
