// Fuzz target of the RIB reader: any bytes are read twice, once checked only
// and once through the Ri calls (their RIB echo discarded, pictures made
// small before they render), within the reader's limits, without a crash or
// a leak. Archives are refused as missing files.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "board/regs.h"
#include "board/sim/sim.h"
#include "render/frame.h"
#include "ri.h"
#include "ri/engine.h"
#include "render/drivers.h"
#include "rib/ribreader.h"
#include "rib/ribtarget.h"
#include "scene/object.h"

namespace {

constexpr uint64_t kMaxFuzzPixels = 128 * 128;

struct SmallPictures final : RibRiTarget {
    void WorldEnd() override {
        uint32_t width = 0;
        uint32_t height = 0;
        if (pG != nullptr && pG->options != nullptr &&
            Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) == CONTEXT_WORLD &&
            Render_picture_size(pG->options, &width, &height) &&
            uint64_t{width} * height > kMaxFuzzPixels)
            RiFormat(64, 48, 1.0f);
        RiWorldEnd();
    }
};

// Archives are not opened: a name the fuzzer makes up could be any file.
FILE* no_archive(const char*, void*) {
    errno = ENOENT;
    return nullptr;
}

// Ends the job and releases what no Ri call releases (the lights), so every
// input starts from a fresh program's state.
void reset() {
    if (Engine_context_get(&engine, CONTEXT_SLOT_LEVEL) != CONTEXT_NONE)
        RiEnd();
    engine.rib_out = nullptr;
    for (LinkedList* n = LinkedList_find_first(engine.lights.objects); n != nullptr; n = n->next)
        Light_free(static_cast<Object*>(n->data));
    LinkedList_free(engine.lights.objects);
    engine.lights = Scene{};
    LinkedList_free(engine.world.objects);
    engine.world = Scene{};
    // the screen lets go of the copy of the last frame it held
    sim::bus_write32(board::VGA_FB_ADDR0, 0);
}

} // namespace

// Declared names stay allocated by design (tests/lsan.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:var_name_copy\nleak:RiLightSourceV\n";
}

// The Ri calls' messages are noise: the standard output and error stream are
// closed (libFuzzer keeps its own reports and the sanitizers').
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static char close_fds[] = "-close_fd_mask=3";
    static char* args[256];
    int n = 0;
    args[n++] = (*argv)[0];
    args[n++] = close_fds;
    for (int i = 1; i < *argc && n < 255; ++i)
        args[n++] = (*argv)[i];
    args[n] = nullptr;
    *argc = n;
    *argv = args;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* diag = fopen("/dev/null", "w");
    static SmallPictures ri;
    // grids of at most 32 x 32 and counts held at 128: the split and every
    // stage after it are the same code at any size, and a scene whose
    // objects reach the clamp stays a fraction of a second under the
    // sanitizers (at 1024 one such input took some 8 s)
    Render_set_max_dice(32);
    RibReader_set_open(no_archive, nullptr);
    const char* text = reinterpret_cast<const char*>(data);
    RibReader_read_memory(text, size, "fuzz", diag, RibTarget_checker());
    RiBegin("/dev/null");
    RibReader_read_memory(text, size, "fuzz", diag, &ri);
    reset();
    return 0;
}
