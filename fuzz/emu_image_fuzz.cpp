// Fuzz target of the board emulator's image loader: any bytes are parsed as a
// board executable; an image that parses is loaded as microreyes-emu loads it
// (its segments into board memory, the pc at its entry, the frame hooks on
// ImageFree or the frame-buffer address) and run for a bounded number of
// instructions. A refused image gives a reason; nothing faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/sim/sim.h"
#include "emu/elf.h"
#include "emu/emu.h"

namespace {

constexpr uint64_t LIMIT = 20000; // instructions a run may take
// frames taken as microreyes-emu takes them (a copy of the screen each); a
// program may make a frame every few instructions, and each costs what the
// screen holds, so only the first few are taken
constexpr uint64_t FRAMES_TAKEN = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    sim::ElfImage image;
    std::string error;
    if (!sim::elf_parse(bytes, image, error)) {
        if (error.empty()) {
            abort(); // a refusal says why
        }
        return 0;
    }
    for (const sim::ElfSegment& seg : image.segments) {
        if (seg.filesz > seg.memsz || uint64_t{seg.offset} + seg.filesz > size ||
            seg.vaddr < sim::RAM_BASE || uint64_t{seg.vaddr} + seg.memsz > sim::RAM_END) {
            abort(); // accepted a segment that does not fit
        }
    }

    sim::emu_reset();
    // a small screen: each frame taken copies all of it
    sim::video_set_mode(64, 48, 60);
    sim::elf_load(bytes, image);
    sim::emu_set_pc(image.entry);
    uint64_t frames = 0;
    uint32_t image_free = 0;
    const bool has_image_free = sim::elf_function(image, "ImageFree", image_free);
    if (has_image_free) {
        sim::emu_set_pc_hook(image_free, [&frames] {
            sim::Frame f;
            if (frames < FRAMES_TAKEN && sim::video_snapshot(f)) {
                ++frames;
            }
        });
    }
    sim::video_set_fb_write_hook([&frames](int reg, uint32_t) {
        if (reg == 0) {
            ++frames;
        }
    });
    sim::emu_set_poll(1024, [] {
        sim::uart_clear_sent(0);
        sim::uart_clear_sent(1);
    });
    const sim::EmuStop why = sim::emu_run(LIMIT);
    if (why == sim::EmuStop::Stopped || sim::emu_instructions() > LIMIT) {
        abort();
    }
    sim::video_set_fb_write_hook(nullptr);
    return 0;
}
