// Host launcher of the demo: plays the board's start-up on the simulated
// board, runs the demo with the start-up's one argument, and writes every frame
// the screen showed as a PNG, plus a contact sheet of them all.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "board/sim/png.h"
#include "board/sim/sim.h"
#include "board/syscalls.h"
#include "demo/demo.h"
#include "demo/launcher_options.h"
#include "render/drivers.h"

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_USAGE = 2;

// Collects the frames the video interface showed, one per released store.
struct FrameSink {
    fs::path dir;
    std::vector<sim::RgbImage> frames;
    bool failed = false;

    void take(const sim::Frame& frame) {
        const size_t number = frames.size();
        frames.push_back(sim::rgb_from_pixel_words(frame.words.data(), frame.words.size(),
                                                   frame.width, frame.height));
        char name[32];
        snprintf(name, sizeof name, "frame-%03zu.png", number);
        const fs::path path = dir / name;
        if (!sim::write_png(path.string(), frames.back())) {
            fprintf(stderr, "microreyes-demo: cannot write %s\n", path.c_str());
            failed = true;
        }
    }

    void finish() {
        if (frames.empty())
            return;
        const fs::path path = dir / "contact-sheet.png";
        if (!sim::write_png(path.string(), sim::contact_sheet(frames))) {
            fprintf(stderr, "microreyes-demo: cannot write %s\n", path.c_str());
            failed = true;
        }
    }
};

// Makes `dir` if needed and proves that files can be written in it.
bool prepare_frames_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        fprintf(stderr, "microreyes-demo: cannot create directory %s: %s\n", dir.c_str(),
                ec ? ec.message().c_str() : "not a directory");
        return false;
    }
    const fs::path probe = dir / ".microreyes-demo-probe";
    FILE* f = fopen(probe.c_str(), "wb");
    if (f == nullptr || fclose(f) != 0) {
        fprintf(stderr, "microreyes-demo: cannot write in directory %s\n", dir.c_str());
        return false;
    }
    fs::remove(probe, ec);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    LauncherOptions options;
    char error[256];
    switch (Launcher_parse(argc, argv, &options, error, sizeof error)) {
    case LAUNCHER_HELP: {
        char usage[1024];
        Launcher_usage("microreyes-demo", usage, sizeof usage);
        fputs(usage, stdout);
        return 0;
    }
    case LAUNCHER_ERROR:
        fprintf(stderr, "microreyes-demo: %s (try --help)\n", error);
        return EXIT_USAGE;
    case LAUNCHER_RUN:
        break;
    }

    FrameSink sink;
    if (options.frames_dir != nullptr) {
        sink.dir = options.frames_dir;
        if (!prepare_frames_dir(sink.dir))
            return EXIT_USAGE;
    }

    sim::reset();
    if (options.frames_dir != nullptr) {
        sim::video_set_release_hook([&sink](const sim::Frame& frame) { sink.take(frame); });
    }
    Render_set_filled(options.filled);

    // the board's start-up on the simulated board: initialisation, then the
    // demo with the one start-up argument, then exit with its result
    const int result = board::board_host_main(demo_main);
    // statistics and RIB text that did not reach their streams are a failed run
    // (a write that failed before the flush left its error in the stream
    // alone: that is reported as an I/O error)
    errno = 0;
    const bool out_failed = fflush(stdout) != 0 || ferror(stdout) != 0;
    const int out_errno = errno != 0 ? errno : EIO;
    errno = 0;
    const bool err_failed = fflush(stderr) != 0 || ferror(stderr) != 0;
    const int err_errno = errno != 0 ? errno : EIO;

    if (options.frames_dir != nullptr) {
        sim::video_set_release_hook(nullptr);
        sink.finish();
        if (sink.failed)
            return EXIT_USAGE;
    }
    if (out_failed || err_failed) {
        fprintf(stderr, "microreyes-demo: cannot write output: %s\n",
                strerror(out_failed ? out_errno : err_errno));
        return EXIT_FAILURE;
    }
    return result;
}
