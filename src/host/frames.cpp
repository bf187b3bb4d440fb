// The frames a board program showed, as PNG files.
#include "host/frames.h"

#include <stdio.h>

namespace sim {

namespace fs = std::filesystem;

void FrameSink::take(const Frame& frame) {
    const size_t number = frames.size();
    frames.push_back(
        rgb_from_pixel_words(frame.words.data(), frame.words.size(), frame.width, frame.height));
    char name[32];
    snprintf(name, sizeof name, "frame-%03zu.png", number);
    const fs::path path = dir / name;
    if (!write_png(path.string(), frames.back())) {
        fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
        failed = true;
    }
}

void FrameSink::finish() {
    if (frames.empty())
        return;
    const fs::path path = dir / "contact-sheet.png";
    if (!write_png(path.string(), contact_sheet(frames))) {
        fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
        failed = true;
    }
}

} // namespace sim
