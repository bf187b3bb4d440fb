// Host launch of a board program on the simulated board.
#include "host/launch.h"

#include <stdio.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "board/host/host_start.h"
#include "board/sim/sim.h"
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
                      const char* frames_dir, const LaunchPictures& pictures) {
    const bool window = pictures.window;
    FrameSink sink{program, frames_dir != nullptr ? fs::path(frames_dir) : fs::path(), {}};
    keep_host_heap();
    // the board's memory is one reservation of address space, which a limit
    // on it (ulimit -v) may refuse
    try {
        reset();
    } catch (const std::runtime_error&) {
        fprintf(stderr, "%s: cannot reserve the board's memory (1 GB of address space)\n", program);
        return LAUNCH_EXIT_MEMORY;
    }
    if (window) {
        std::string error;
        if (!window_open(program, error)) {
            fprintf(stderr, "%s: %s\n", program, error.c_str());
            return LAUNCH_EXIT_REFUSED;
        }
    }
    uint64_t frames_shown = 0;
    bool closed = false;
    if (frames_dir != nullptr || pictures.taken != nullptr || window)
        video_set_release_hook([&sink, frames_dir, &pictures, window, &frames_shown,
                                &closed](const Frame& shown) {
            // the picture at its own size where the program says what it is
            Frame picture;
            uint32_t width = 0, height = 0;
            const bool own = pictures.size != nullptr && pictures.size(&width, &height) &&
                             video_read_picture(video_store_address(), width, height, picture);
            const Frame& frame = own ? picture : shown;
            if (frames_dir != nullptr)
                sink.take(frame);
            if (pictures.taken != nullptr && !pictures.taken(frame))
                sink.failed = true;
            if (!window)
                return;
            WindowStatus status;
            status.frame = ++frames_shown;
            status.board_time_us = timer_now_us();
            window_refresh(status);
            if (!window_poll()) {
                // the screen owns the frame's store by now: nothing is lost
                closed = true;
                halt(LAUNCH_EXIT_INTERRUPTED);
            }
        });
    // the error stream (the RIB echo) is buffered and written at the end of
    // each frame, when the screen's store is released, and at the end
    static char err_buffer[1 << 16];
    fflush(stderr);
    setvbuf(stderr, err_buffer, _IOFBF, sizeof err_buffer);
    video_set_release_notice([] { fflush(stderr); });
    tool_watch_signals(program, [&sink, frames_dir] {
        if (frames_dir != nullptr)
            sink.finish();
    });

    // the board's start-up on the simulated board: initialisation, then the
    // program with the one start-up argument, then exit with its result
    const int result = board::board_host_main(main_fn);
    tool_unwatch_signals();
    const bool output_ok = tool_output_ok(program);
    // the error stream unbuffered again, as it was
    video_set_release_notice(nullptr);
    fflush(stderr);
    setvbuf(stderr, nullptr, _IONBF, 0);

    video_set_release_hook(nullptr);
    if (window) {
        window_close();
        if (closed)
            fprintf(stderr, "%s: window closed\n", program);
    }
    if (frames_dir != nullptr)
        sink.finish();
    if (sink.failed)
        return LAUNCH_EXIT_REFUSED;
    if (!output_ok)
        return LAUNCH_EXIT_OUTPUT;
    return result;
}

} // namespace sim
