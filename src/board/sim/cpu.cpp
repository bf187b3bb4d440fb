// The simulated processor's state: the register file, coprocessor 0 and the
// cache-operation log; running a program and its halted state.
#include <cstdlib>

#include "board/regs.h"
#include "board/sim/devices.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

struct Machine {
    Cpu cpu;
    std::vector<CacheOp> cache_ops;
    bool halted = false;
    int running = 0; // nesting of run()
};

Machine& machine() {
    static Machine m;
    return m;
}

constexpr uint32_t CAUSE_IP_MASK = 0x0000ff00;
constexpr uint32_t CAUSE_BD = 0x80000000;
constexpr uint32_t SR_KUIE_MASK = 0x3f;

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
    if (m.running > 0) {
        throw HaltSignal{status};
    }
    std::exit(status);
}

bool halted() {
    return machine().halted;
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

uint32_t cp0_exception_entry(uint32_t code, uint32_t pc, bool delay_slot, unsigned ce) {
    Cpu& c = cpu();
    c.cause = (c.cause & CAUSE_IP_MASK) | ((code & 0x1f) << 2) | ((ce & 3u) << 28) |
              (delay_slot ? CAUSE_BD : 0);
    // in a delay slot the branch is restarted, so EPC names the branch
    c.epc = delay_slot ? pc - 4 : pc;
    c.sr = (c.sr & ~SR_KUIE_MASK) | ((c.sr << 2) & 0x3c);
    return EMU_VECTOR;
}

void cpu_reset() {
    Machine& m = machine();
    m.cpu = Cpu{};
    m.cpu.r[29] = board::STACK_TOP;
    m.cpu.pc = board::PROGRAM_BASE;
    m.cpu.prid = EMU_PRID;
    m.cache_ops.clear();
    m.halted = false;
}

} // namespace detail
} // namespace sim
