// Fuzz target of the board emulator's processor: the input is a program of
// big-endian words placed at the reset address (so long inputs reach the
// exception vector at 0x40000080 too) and run for a bounded number of
// instructions on the emulated board. Random words reach every exception,
// loads and stores anywhere (memory, the device window and its holes,
// unmapped space), cache operations, rfe and code written while it runs;
// whatever they do, the run ends within the limit without a fault. Each
// input runs twice, in the fast loop (its blocks compiled to host code where
// the host allows) and in the single-step loop, which must end in the same
// state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/sim/sim.h"
#include "emu/emu.h"

namespace {

constexpr uint64_t LIMIT = 20000;     // instructions a run may take
constexpr size_t MAX_WORDS = 4096;    // words of program placed
constexpr uint64_t POLL_EVERY = 1024; // as microreyes-emu's poll, much more often

// Where a run ends: the processor, the count, and the words of the program
// (which the run may have written).
struct End {
    uint32_t r[32];
    uint32_t hi, lo, pc, sr, cause, epc, badvaddr;
    uint64_t instructions;
    uint64_t frames;
    uint64_t program_hash;
    bool halted;
    bool operator==(const End&) const = default;
};

End run(const uint8_t* data, size_t size, bool single_step) {
    // the first byte: when the debug key arrives (a poll number, 0: never),
    // and bytes for serial port 0's receiver
    const uint8_t key_at = data[0] & 0x0f;
    const uint8_t serial = data[0] >> 4;
    ++data;
    --size;
    const size_t words = size / 4 < MAX_WORDS ? size / 4 : MAX_WORDS;

    sim::emu_reset();
    // a small screen: each frame taken copies all of it
    sim::video_set_mode(64, 48, 60);
    for (size_t i = 0; i < words; ++i) {
        const uint8_t* p = data + 4 * i;
        const uint32_t w = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        sim::bus_write32(sim::RAM_BASE + static_cast<uint32_t>(4 * i), w);
    }
    sim::emu_add_image_range(sim::RAM_BASE, sim::RAM_BASE + static_cast<uint32_t>(4 * words));
    sim::emu_set_pc(sim::RAM_BASE);
    sim::emu_check_hazards(single_step); // every instruction through the single-step loop

    // as microreyes-emu: the receiver offers bytes when the program waits for
    // them, the transmitted bytes are dropped as the run goes
    int offered = 0;
    sim::uart_set_rx_empty_hook(0, [&offered, serial] {
        if (offered < serial) {
            const char c = static_cast<char>('a' + offered++);
            sim::uart_receive(0, std::string_view(&c, 1));
        }
    });
    uint64_t polls = 0;
    sim::emu_set_poll(POLL_EVERY, [&polls, key_at] {
        sim::uart_clear_sent(0);
        sim::uart_clear_sent(1);
        if (key_at != 0 && ++polls == key_at) {
            sim::emu_debug_key();
        }
    });
    uint64_t frames = 0;
    sim::video_set_fb_write_hook([&frames](int reg, uint32_t) {
        if (reg == 0) {
            ++frames;
        }
    });

    const sim::EmuStop why = sim::emu_run(LIMIT);
    if (why == sim::EmuStop::Stopped) {
        abort(); // nothing here stops the run
    }
    if (sim::emu_instructions() > LIMIT) {
        abort(); // ran past its limit
    }
    if (why == sim::EmuStop::Limit && sim::emu_instructions() != LIMIT) {
        abort();
    }
    if (sim::cpu().r[0] != 0) {
        abort();
    }
    // what the screen shows at the end, as microreyes-emu takes its last frame
    sim::Frame frame;
    if (sim::video_snapshot(frame) && frame.words.size() != size_t{frame.width} * frame.height) {
        abort();
    }
    End end{};
    const sim::Cpu& c = sim::cpu();
    std::memcpy(end.r, c.r, sizeof end.r);
    end.hi = c.hi;
    end.lo = c.lo;
    end.pc = c.pc;
    end.sr = c.sr;
    end.cause = c.cause;
    end.epc = c.epc;
    end.badvaddr = c.badvaddr;
    end.instructions = sim::emu_instructions();
    end.frames = frames;
    end.halted = why == sim::EmuStop::Halted;
    uint64_t hash = 14695981039346656037u; // FNV-1a over the program's words
    for (size_t i = 0; i < MAX_WORDS; ++i) {
        hash = (hash ^ sim::bus_read32(sim::RAM_BASE + static_cast<uint32_t>(4 * i))) *
               1099511628211u;
    }
    end.program_hash = hash;
    sim::uart_set_rx_empty_hook(0, nullptr);
    sim::emu_set_poll(1, nullptr);
    sim::video_set_fb_write_hook(nullptr);
    sim::emu_check_hazards(false);
    return end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) {
        return 0;
    }
    if (!(run(data, size, false) == run(data, size, true))) {
        abort(); // the fast loop and the single-step loop disagree
    }
    return 0;
}
