// Timer model and the plain system registers (LED port, control register).
// The timer counts seconds and microseconds since reset on the host's
// monotonic clock, on a virtual clock that moves on every read, or on an
// outside clock (the emulator's instruction count).
#include <chrono>

#include "board/regs.h"
#include "board/sim/devices.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

// Keeps the board's time as one 64-bit count of microseconds and shows it through two registers,
// whole seconds and the microseconds within the second. A single shared state chooses the source:
// the virtual count when its flag is set, else the outside function if there is one, else the
// host's steady clock. Register writes set the virtual count directly, but for the other two
// sources they only change an offset added to each reading. The LED and control registers are
// plain stored words.
struct Timer {
    bool virtual_clock = false;
    uint64_t virtual_us = 0;
    uint32_t step_us = 1;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    int64_t offset_us = 0;             // what settimeofday moved the host clock by
    std::function<uint64_t()> outside; // the outside clock, when there is one
};

Timer& timer() {
    static Timer t;
    return t;
}

uint64_t host_us() {
    Timer& t = timer();
    if (t.outside) {
        // A negative offset wraps when cast, and the unsigned addition wraps back, so the sum is
        // still the earlier time.
        return t.outside() + static_cast<uint64_t>(t.offset_us);
    }
    auto d = std::chrono::steady_clock::now() - t.origin;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    return static_cast<uint64_t>(us + t.offset_us);
}

void set_now(uint64_t us) {
    Timer& t = timer();
    if (t.virtual_clock) {
        t.virtual_us = us;
    } else {
        // host_us() already includes the old offset, so only the difference is added: at 5000000,
        // setting 9000000 adds 4000000.
        t.offset_us += static_cast<int64_t>(us) - static_cast<int64_t>(host_us());
    }
}

struct SysRegs {
    uint32_t led = 0;
    uint32_t control = 0;
};

SysRegs& sysregs() {
    static SysRegs r;
    return r;
}

} // namespace

void timer_use_host_clock() {
    Timer& t = timer();
    t.outside = nullptr;
    t.virtual_clock = false;
    t.origin = std::chrono::steady_clock::now();
    t.offset_us = 0;
}

void timer_use_clock(std::function<uint64_t()> now_us) {
    Timer& t = timer();
    t.virtual_clock = false;
    t.outside = std::move(now_us);
    t.offset_us = 0;
}

void timer_use_virtual(uint64_t start_us, uint32_t step_us) {
    Timer& t = timer();
    // A stored outside clock may remain, but this flag is tested first, so it is not consulted.
    t.virtual_clock = true;
    t.virtual_us = start_us;
    t.step_us = step_us;
}

uint64_t timer_now_us() {
    Timer& t = timer();
    return t.virtual_clock ? t.virtual_us : host_us();
}

uint32_t led_port() {
    return sysregs().led;
}
uint32_t sys_control() {
    return sysregs().control;
}

namespace detail {

void timer_reset() {
    timer_use_host_clock();
}

uint32_t timer_read(uint32_t addr, bool& hit) {
    if (addr != board::TIMER_USEC && addr != board::TIMER_SEC) {
        return 0;
    }
    hit = true;
    Timer& t = timer();
    if (t.virtual_clock) {
        // The step comes before the value is taken, so with start 0 and step 1 the first read
        // gives 1.
        t.virtual_us += t.step_us;
    }
    uint64_t now = timer_now_us();
    return addr == board::TIMER_SEC ? static_cast<uint32_t>(now / 1000000)
                                    : static_cast<uint32_t>(now % 1000000);
}

bool timer_write(uint32_t addr, uint32_t value) {
    uint64_t now = timer_now_us();
    if (addr == board::TIMER_USEC) {
        // Replaces only the part below a second, without carry: at 7250000, writing 40 gives
        // 7000040, and writing 1500000 gives 7500000.
        set_now(now / 1000000 * 1000000 + value % 1000000);
        return true;
    }
    if (addr == board::TIMER_SEC) {
        // Widened before multiplying, since 32 bits would overflow from 4295 seconds on.
        set_now(uint64_t{value} * 1000000 + now % 1000000);
        return true;
    }
    return false;
}

void sysregs_reset() {
    sysregs() = SysRegs{};
}

uint32_t sysregs_read(uint32_t addr, bool& hit) {
    if (addr == board::LED_PORT) {
        hit = true;
        return sysregs().led;
    }
    if (addr == board::SYS_CONTROL) {
        hit = true;
        return sysregs().control;
    }
    return 0;
}

bool sysregs_write(uint32_t addr, uint32_t value) {
    if (addr == board::LED_PORT) {
        sysregs().led = value;
        return true;
    }
    if (addr == board::SYS_CONTROL) {
        sysregs().control = value;
        return true;
    }
    return false;
}

} // namespace detail
} // namespace sim
