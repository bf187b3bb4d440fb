// Host launch of a board program on the simulated board, and the frame
// folder of the programs that write frames.
#include "board/sim/launch.h"

#include <stdio.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "board/sim/sim.h"
#include "board/syscalls.h"

namespace sim {

namespace fs = std::filesystem;

bool launch_prepare_frames_dir(const char* program, const char* dir_name) {
    const fs::path dir = dir_name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        fprintf(stderr, "%s: cannot create directory %s: %s\n", program, dir.c_str(),
                ec ? ec.message().c_str() : "not a directory");
        return false;
    }
    const fs::path probe = dir / ".microreyes-probe";
    FILE* f = fopen(probe.c_str(), "wb");
    if (f == nullptr || fclose(f) != 0) {
        fprintf(stderr, "%s: cannot write in directory %s\n", program, dir.c_str());
        return false;
    }
    fs::remove(probe, ec);
    return true;
}

FrameFolder::FrameFolder(const char* program, fs::path dir)
    : program_(program), dir_(std::move(dir)) {}

void FrameFolder::add(const RgbImage& frame) {
    std::lock_guard<std::mutex> hold(tool_files_lock());
    char name[32];
    snprintf(name, sizeof name, "frame-%03zu.png", tiles_.size());
    tiles_.push_back(contact_tile(frame));
    const fs::path path = dir_ / name;
    if (!write_png(path.string(), frame)) {
        fprintf(stderr, "%s: cannot write %s\n", program_, path.c_str());
        failed_ = true;
    }
}

void FrameFolder::finish() {
    if (tiles_.empty())
        return;
    const fs::path path = dir_ / "contact-sheet.png";
    if (!write_png(path.string(), contact_sheet_of_tiles(tiles_))) {
        fprintf(stderr, "%s: cannot write %s\n", program_, path.c_str());
        failed_ = true;
    }
}

int launch_board_main(const char* program, int (*main_fn)(int argc, char** argv),
                      const char* frames_dir) {
    FrameFolder folder(program, frames_dir != nullptr ? fs::path(frames_dir) : fs::path());
    keep_host_heap();
    // the board's memory is one reservation of address space, which a limit
    // on it (ulimit -v) may refuse
    try {
        reset();
    } catch (const std::runtime_error&) {
        fprintf(stderr, "%s: cannot reserve the board's memory (1 GB of address space)\n", program);
        return LAUNCH_EXIT_MEMORY;
    }
    if (frames_dir != nullptr) {
        video_set_release_hook([&folder](const Frame& frame) {
            folder.add(rgb_from_pixel_words(frame.words.data(), frame.words.size(), frame.width,
                                            frame.height));
        });
    }
    tool_watch_signals(program, [&folder, frames_dir] {
        if (frames_dir != nullptr)
            folder.finish();
    });

    // the board's start-up on the simulated board: initialisation, then the
    // program with the one start-up argument, then exit with its result
    const int result = board::board_host_main(main_fn);
    tool_unwatch_signals();
    const bool output_ok = tool_output_ok(program);

    if (frames_dir != nullptr) {
        video_set_release_hook(nullptr);
        folder.finish();
        if (folder.failed())
            return LAUNCH_EXIT_USAGE;
    }
    if (!output_ok)
        return LAUNCH_EXIT_OUTPUT;
    return result;
}

} // namespace sim
