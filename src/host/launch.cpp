// Host launch of a board program on the simulated board.
#include "host/launch.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/frames.h"
#include "host/host_heap.h"
#include "board/sim/sim.h"
#include "board/sim/host_start.h"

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

int launch_board_main(const char* program, int (*main_fn)(int argc, char** argv),
                      const char* frames_dir) {
    FrameSink sink{program, frames_dir != nullptr ? fs::path(frames_dir) : fs::path(), {}};
    keep_host_heap();
    reset();
    if (frames_dir != nullptr)
        video_set_release_hook([&sink](const Frame& frame) { sink.take(frame); });

    // the board's start-up on the simulated board: initialisation, then the
    // program with the one start-up argument, then exit with its result
    const int result = board::board_host_main(main_fn);
    // output that did not reach its stream is a failed run (a write that
    // failed before the flush left no errno behind: an I/O error)
    errno = 0;
    const bool out_failed = fflush(stdout) != 0 || ferror(stdout) != 0;
    const int out_errno = errno != 0 ? errno : EIO;
    errno = 0;
    const bool err_failed = fflush(stderr) != 0 || ferror(stderr) != 0;
    const int err_errno = errno != 0 ? errno : EIO;

    if (frames_dir != nullptr) {
        video_set_release_hook(nullptr);
        sink.finish();
        if (sink.failed)
            return LAUNCH_EXIT_REFUSED;
    }
    if (out_failed || err_failed) {
        fprintf(stderr, "%s: cannot write output: %s\n", program,
                strerror(out_failed ? out_errno : err_errno));
        return LAUNCH_EXIT_OUTPUT;
    }
    return result;
}

} // namespace sim
