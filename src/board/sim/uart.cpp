// Serial port models: a transmitter that stays busy for a few status reads
// after each byte, a receive queue the test fills, and a log of what was sent.
#include <array>
#include <deque>

#include "board/regs.h"
#include "board/sim/devices.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

// Models two serial ports whose state lives in one static array. Register accesses find their port
// by address, while the test-side functions pick it by number. Received bytes wait in a queue that
// data reads drain, and written bytes are appended to a log. Transmitter time is counted in status
// reads rather than clock time, so a driver has to poll status for the busy state to end.
struct Uart {
    std::deque<uint8_t> rx;
    std::string sent;
    uint32_t baud = 0;
    uint32_t busy_reads = 1; // per byte sent
    uint32_t busy_left = 0;
    uint32_t overruns = 0;
    uint8_t last_rx = 0;
    std::FILE* echo = nullptr;
    std::function<void()> rx_empty_hook;
    uint64_t sent_count = 0;
};

std::array<Uart, 2>& uarts() {
    static std::array<Uart, 2> u;
    return u;
}

Uart* port_of(uint32_t addr, uint32_t& reg) {
    for (uint32_t i = 0; i < 2; ++i) {
        uint32_t base = i == 0 ? board::UART0_BASE : board::UART1_BASE;
        if (addr >= base && addr < base + 0xc) {
            reg = addr - base;
            return &uarts()[i];
        }
    }
    return nullptr;
}

Uart& port(int p) {
    // at() throws for a number other than 0 or 1; a negative one becomes a huge index and throws
    // too.
    return uarts().at(static_cast<size_t>(p));
}

} // namespace

void uart_receive(int p, std::string_view bytes) {
    for (char c : bytes) {
        port(p).rx.push_back(static_cast<uint8_t>(c));
    }
}

std::string uart_sent(int p) {
    return port(p).sent;
}
void uart_clear_sent(int p) {
    // The running count of sent bytes is kept, so it can exceed the length of the log.
    port(p).sent.clear();
}
uint32_t uart_baud(int p) {
    return port(p).baud;
}
void uart_set_tx_busy_reads(int p, uint32_t reads) {
    port(p).busy_reads = reads;
}
uint64_t uart_sent_count(int p) {
    return port(p).sent_count;
}
uint32_t uart_overruns(int p) {
    return port(p).overruns;
}
void uart_echo(int p, std::FILE* stream) {
    port(p).echo = stream;
}
void uart_set_rx_empty_hook(int p, std::function<void()> hook) {
    port(p).rx_empty_hook = std::move(hook);
}

namespace detail {

void uart_reset() {
    // This also drops the echo stream and the hook, and sets the busy time back to one read.
    uarts() = {};
}

uint32_t uart_read(uint32_t addr, bool& hit) {
    uint32_t reg = 0;
    Uart* u = port_of(addr, reg);
    if (u == nullptr) {
        return 0;
    }
    hit = true;
    // Runs ahead of the switch so that bytes the hook queues count for both the data and the ready
    // bit.
    if (u->rx.empty() && u->rx_empty_hook && (reg == board::UART_DATA || reg == board::UART_STAT)) {
        u->rx_empty_hook();
    }
    switch (reg) {
    case board::UART_DATA:
        if (!u->rx.empty()) {
            u->last_rx = u->rx.front();
            u->rx.pop_front();
        }
        // With nothing queued, the last byte received is repeated, or 0 if there was none since
        // reset.
        return u->last_rx;
    case board::UART_STAT: {
        uint32_t s = 0;
        if (u->busy_left > 0) {
            s |= board::UART_STAT_TX_BUSY;
            // With busy_reads at 1, the first status read after a byte shows busy and the second
            // does not.
            --u->busy_left;
        }
        if (!u->rx.empty()) {
            s |= board::UART_STAT_RX_READY;
        }
        return s;
    }
    default:
        return u->baud;
    }
}

bool uart_write(uint32_t addr, uint32_t value) {
    uint32_t reg = 0;
    Uart* u = port_of(addr, reg);
    if (u == nullptr) {
        return false;
    }
    switch (reg) {
    case board::UART_DATA: {
        if (u->busy_left > 0) {
            // The early byte is counted but still logged and echoed like the others.
            ++u->overruns;
        }
        auto c = static_cast<char>(value & 0xff);
        u->sent.push_back(c);
        ++u->sent_count;
        if (u->echo != nullptr) {
            std::fputc(static_cast<unsigned char>(c), u->echo);
        }
        // The busy time restarts here; it does not add to what was left.
        u->busy_left = u->busy_reads;
        break;
    }
    case board::UART_STAT:
        break;
    default:
        u->baud = value;
        break;
    }
    return true;
}

} // namespace detail
} // namespace sim
