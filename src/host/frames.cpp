// The frames a board program showed, as PNG files.
#include "host/frames.h"

#include <stdio.h>

#include <mutex>

#include "host/tool.h"

namespace sim {

namespace fs = std::filesystem;

// Writes each frame as a numbered PNG and keeps only its reduced tile, from which finish() draws
// the contact sheet. The tile is stored even when the write fails, so numbering goes on and
// `failed` stays set.
void FrameSink::take(const Frame& frame) {
    std::lock_guard<std::mutex> hold(tool_files_lock());
    const size_t number = tiles.size();
    const RgbImage picture =
        rgb_from_pixel_words(frame.words.data(), frame.words.size(), frame.width, frame.height);
    tiles.push_back(contact_tile(picture));
    char name[32];
    // Three digits are a minimum: 7 gives frame-007.png, 1000 gives frame-1000.png.
    snprintf(name, sizeof name, "frame-%03zu.png", number);
    const fs::path path = dir / name;
    if (!write_png(path.string(), picture)) {
        fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
        failed = true;
    }
}

void FrameSink::finish() {
    if (tiles.empty())
        return;
    const fs::path path = dir / "contact-sheet.png";
    if (!write_png(path.string(), contact_sheet_of_tiles(tiles))) {
        fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
        failed = true;
    }
}

} // namespace sim
