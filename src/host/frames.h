// The frames a board program showed on the simulated screen, written as PNG
// files: one per frame and a contact sheet of them all. Shared by the host
// launchers and the board emulator.
#pragma once

#include <filesystem>
#include <vector>

#include "board/sim/sim.h"
#include "host/png.h"

namespace sim {

struct FrameSink {
    const char* program; // names the program in "<program>: cannot write <path>"
    std::filesystem::path dir;
    // the contact sheet's tiles of the frames taken: the frames themselves
    // are not kept
    std::vector<RgbImage> tiles;
    bool failed = false; // a file could not be written (reported on stderr)

    // Writes dir/frame-NNN.png, NNN counting the frames taken. Holds
    // tool_files_lock() while it does, so an interruption lets it finish.
    void take(const Frame& frame);
    // Writes dir/contact-sheet.png of all frames taken, if any.
    void finish();
    size_t frames() const { return tiles.size(); }
};

} // namespace sim
