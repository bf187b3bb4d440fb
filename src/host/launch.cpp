// Host launch of a board program on the simulated board.
#include "host/launch.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "board/hw.h"
#include "board/regs.h"
#include "board/sim/host_start.h"
#include "board/sim/sim.h"
#include "core/jmalloc.h"
#include "host/frames.h"
#include "host/host_heap.h"
#include "host/window.h"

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
                      const char* frames_dir, bool window) {
    FrameSink sink{program, frames_dir != nullptr ? fs::path(frames_dir) : fs::path(), {}};
    keep_host_heap();
    reset();
    if (window) {
        std::string error;
        if (!window_open(program, error)) {
            fprintf(stderr, "%s: %s\n", program, error.c_str());
            return LAUNCH_EXIT_REFUSED;
        }
    }
    uint64_t frames_shown = 0;
    bool closed = false;
    void* abandoned = nullptr; // the store being released when the window closed
    if (frames_dir != nullptr || window)
        video_set_release_hook([&](const Frame& frame) {
            if (frames_dir != nullptr)
                sink.take(frame);
            if (!window)
                return;
            WindowStatus status;
            status.frame = ++frames_shown;
            status.board_time_us = timer_now_us();
            window_refresh(status);
            if (!window_poll()) {
                closed = true;
                abandoned = mem_pointer(bus_read32(board::VGA_FB_ADDR0));
                halt(LAUNCH_EXIT_INTERRUPTED);
            }
        });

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

    video_set_release_hook(nullptr);
    // the halt left ImageFree's release of the frame's store undone
    if (abandoned != nullptr) {
        hw_address_release(abandoned);
        jfree(abandoned);
    }
    if (window) {
        window_close();
        if (closed)
            fprintf(stderr, "%s: window closed\n", program);
    }
    if (frames_dir != nullptr) {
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
