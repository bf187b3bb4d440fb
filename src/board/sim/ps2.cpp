// PS/2 port models with pluggable devices: a keyboard and a mouse that answer
// the protocol's command bytes, or nothing on the port. A byte written to the
// data register goes to the device, whose answers queue up for reading.
#include <array>
#include <deque>

#include "board/regs.h"
#include "board/sim/devices.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

constexpr uint8_t ACK = 0xfa;
constexpr uint8_t BAT_OK = 0xaa;
constexpr uint8_t RESEND = 0xfe;

// One port with its device. rx holds answers not yet read, while sent logs the bytes written to
// the data register, even with no device attached.
struct Port {
    Ps2Device device = Ps2Device::None;
    std::deque<uint8_t> rx;
    std::vector<uint8_t> sent;
    uint8_t last_rx = 0;
    uint32_t pass = board::PS2_STAT_PASS; // status bit 6 as written
    uint8_t pending = 0;                  // a command waiting for its argument byte
    uint8_t scan_set = 2;
    uint8_t self_test = BAT_OK;
    std::vector<uint8_t> leds;
};

std::array<Port, 2>& ports() {
    static std::array<Port, 2> p;
    return p;
}

Port& port(int p) {
    // The cast turns a negative number into a huge index, so at() throws for anything but 0 and 1.
    return ports().at(static_cast<size_t>(p));
}

// Each port covers 8 bytes, the data and status words: a0010304 gives the second port with reg 4.
// Elsewhere the result is null and reg is left alone.
Port* port_of(uint32_t addr, uint32_t& reg) {
    for (uint32_t i = 0; i < 2; ++i) {
        uint32_t base = i == 0 ? board::PS2_0_BASE : board::PS2_1_BASE;
        if (addr >= base && addr < base + 0x8) {
            reg = addr - base;
            return &ports()[i];
        }
    }
    return nullptr;
}

void answer(Port& p, std::initializer_list<uint8_t> bytes) {
    p.rx.insert(p.rx.end(), bytes);
}

void keyboard_receive(Port& p, uint8_t b) {
    // A command with an argument takes two writes: the first is kept in pending, and the next byte
    // is taken as its argument. Zero can mark "none" because no such command has that code.
    if (p.pending != 0) {
        uint8_t cmd = p.pending;
        p.pending = 0;
        if (cmd == 0xf0) {
            // Argument 0 asks for the current set, so with set 2 the answer is fa 02. Values 1 to
            // 3 select a set; larger ones are refused and change nothing.
            if (b == 0) {
                answer(p, {ACK, p.scan_set});
                return;
            }
            if (b <= 3) {
                p.scan_set = b;
                answer(p, {ACK});
                return;
            }
            answer(p, {RESEND});
            return;
        }
        if (cmd == 0xed) {
            p.leds.push_back(b);
        }
        answer(p, {ACK});
        return;
    }
    switch (b) {
    case 0xff:
        // Unread bytes are dropped so that the acknowledgement and the self-test code are the next
        // ones read.
        p.rx.clear();
        answer(p, {ACK, p.self_test});
        break;
    case 0xf2:
        answer(p, {ACK, 0xab, 0x83});
        break;
    case 0xf0:
    case 0xed:
    case 0xf3:
        p.pending = b;
        answer(p, {ACK});
        break;
    case 0xee:
        // Echo is answered by the same byte, without an ACK before it.
        answer(p, {0xee});
        break;
    case 0xf4:
    case 0xf5:
    case 0xf6:
        answer(p, {ACK});
        break;
    default:
        answer(p, {RESEND});
        break;
    }
}

void mouse_receive(Port& p, uint8_t b) {
    if (p.pending != 0) {
        p.pending = 0;
        // The argument is acknowledged but not stored, as nothing in the model depends on it.
        answer(p, {ACK});
        return;
    }
    switch (b) {
    case 0xff:
        p.rx.clear();
        // Unlike the keyboard, the mouse sends a third byte after a reset, its 00 identification.
        answer(p, {ACK, BAT_OK, 0x00});
        break;
    case 0xf2:
        answer(p, {ACK, 0x00});
        break;
    case 0xe8: // resolution
    case 0xf3: // sample rate
        p.pending = b;
        answer(p, {ACK});
        break;
    default:
        answer(p, {ACK});
        break;
    }
}

} // namespace

// Drops the old device's unread bytes and half-finished command, but keeps the log of sent bytes
// and the keyboard settings.
void ps2_attach(int p, Ps2Device device) {
    Port& pt = port(p);
    pt.device = device;
    pt.pending = 0;
    pt.rx.clear();
}

// The bytes queue behind answers still unread, and need no attached device.
void ps2_type(int p, const std::vector<uint8_t>& bytes) {
    port(p).rx.insert(port(p).rx.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> ps2_sent(int p) {
    return port(p).sent;
}
void ps2_keyboard_set_scan_set(int p, uint8_t set) {
    port(p).scan_set = set;
}
uint8_t ps2_keyboard_scan_set(int p) {
    return port(p).scan_set;
}
std::vector<uint8_t> ps2_keyboard_leds(int p) {
    return port(p).leds;
}
// The code follows the ACK at the keyboard's next reset command; the mouse model doesn't use it.
void ps2_keyboard_set_self_test(int p, uint8_t code) {
    port(p).self_test = code;
}

namespace detail {

void ps2_reset() {
    ports() = {};
    port(0).device = Ps2Device::Keyboard;
    port(1).device = Ps2Device::Mouse;
}

uint32_t ps2_read(uint32_t addr, bool& hit) {
    uint32_t reg = 0;
    Port* p = port_of(addr, reg);
    if (p == nullptr) {
        return 0;
    }
    hit = true;
    if (reg == board::PS2_DATA) {
        // Each data read consumes a byte, and an empty queue repeats the last one. A reader must
        // therefore check the status first to know whether a byte is new.
        if (!p->rx.empty()) {
            p->last_rx = p->rx.front();
            p->rx.pop_front();
        }
        return p->last_rx;
    }
    if (reg == board::PS2_STAT) {
        // The transmitter is always ready because writes are handled at once. With bit 6 set, the
        // status is 41 when the queue is empty and 45 when a byte waits.
        return board::PS2_STAT_TX_READY | (p->rx.empty() ? 0 : board::PS2_STAT_RX_READY) | p->pass;
    }
    return 0;
}

bool ps2_write(uint32_t addr, uint32_t value) {
    uint32_t reg = 0;
    Port* p = port_of(addr, reg);
    if (p == nullptr) {
        return false;
    }
    if (reg == board::PS2_STAT) {
        p->pass = value & board::PS2_STAT_PASS;
        return true;
    }
    if (reg == board::PS2_DATA) {
        auto b = static_cast<uint8_t>(value & 0xff);
        p->sent.push_back(b);
        // The answers are queued before the write returns. With no device nothing is queued, so a
        // driver waiting for an answer finds no byte ready.
        if (p->device == Ps2Device::Keyboard) {
            keyboard_receive(*p, b);
        } else if (p->device == Ps2Device::Mouse) {
            mouse_receive(*p, b);
        }
    }
    return true;
}

} // namespace detail
} // namespace sim
