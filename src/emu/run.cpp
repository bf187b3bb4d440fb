// The board emulator's run policy: the image is loaded and run on the emulated
// processor with serial port 0 on the standard streams, the standard input
// (or a file) feeding its receiver, a terminal in raw mode, the frames the
// screen shows written as PNG or shown in a window, the pace, the limits and
// the statistics at the end.
#include "emu/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/disasm.h"
#include "board/sim/sim.h"
#include "emu/elf.h"
#include "emu/emu.h"
#include "host/frames.h"
#include "host/launch.h"
#include "host/tool.h"
#include "host/window.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t KEY_CTRL_C = 0x03;
// how often (in instructions, about 5 ms of host time) the output is flushed
// and a terminal is looked at for keys
constexpr uint64_t POLL_INTERVAL = uint64_t{1} << 19;

// ---- the terminal ----

struct Terminal {
    bool raw = false;
    termios saved{};
};
Terminal g_term;

void restore_terminal() {
    if (g_term.raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_term.saved);
        g_term.raw = false;
    }
}

void on_signal(int sig) {
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Single keys reach the board without Enter; the terminal is restored however
// the emulator ends.
void make_terminal_raw() {
    if (tcgetattr(STDIN_FILENO, &g_term.saved) != 0) {
        return;
    }
    termios raw = g_term.saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        return;
    }
    g_term.raw = true;
    std::atexit(restore_terminal);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT}) {
        signal(sig, on_signal);
    }
}

// ---- serial input ----

// Serial port 0's receiver is fed from `fd`. A byte is offered when the
// program looks at the empty receiver a third time in a row without sending
// anything in between (it is waiting for input); a single look, like the
// start-up's flush of pending input, or the status reads of sending a byte
// find nothing, so input prepared in advance is not thrown away. The debug key
// raises interrupt line 2 instead of being received: at once from a terminal,
// in its place in the stream otherwise. From a terminal in raw mode Ctrl-C
// ends the emulator.
struct SerialInput {
    int fd = -1;
    bool blocking = false; // a regular file: read when needed, deterministically
    bool terminal = false;
    bool eof = false;
    bool interrupted = false;
    std::deque<uint8_t> pending;
    int looks = 0;
    uint64_t sent_at_last_look = 0;

    // Reads what is there (without waiting unless `blocking`).
    void fill() {
        if (fd < 0 || eof) {
            return;
        }
        if (!blocking) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) {
                return;
            }
        }
        uint8_t buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                eof = true;
            }
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const uint8_t b = buf[i];
            if (terminal && g_term.raw && b == KEY_CTRL_C) {
                interrupted = true;
                emu_stop();
                return;
            }
            if (terminal && b == EMU_DEBUG_KEY) {
                emu_debug_key();
                continue;
            }
            pending.push_back(b);
        }
    }

    void on_empty_look() {
        const uint64_t sent = uart_sent_count(0);
        if (sent != sent_at_last_look) {
            sent_at_last_look = sent;
            looks = 0;
        }
        if (++looks < 3) {
            return;
        }
        looks = 0;
        std::fflush(stdout);
        std::fflush(stderr);
        if (pending.empty()) {
            fill();
        }
        if (pending.empty()) {
            return;
        }
        const uint8_t b = pending.front();
        pending.pop_front();
        if (b == EMU_DEBUG_KEY) {
            emu_debug_key();
            return;
        }
        const char c = static_cast<char>(b);
        uart_receive(0, std::string_view(&c, 1));
    }
};

// ---- frames ----

// The frames the screen shows, taken when the program says a frame is done.
struct Frames {
    bool enabled = false;
    FrameSink sink{"microreyes-emu", {}, {}};

    void capture() {
        Frame f;
        if (!enabled || !video_snapshot(f)) {
            return;
        }
        sink.take(f);
    }

    // On entry to ImageFree(Image*): the picture at the size its record
    // gives (width, height, then npixels, channels and the store's address),
    // else what the screen shows.
    void capture_image() {
        if (!enabled) {
            return;
        }
        const uint32_t record = cpu().r[4];
        const uint32_t width = bus_read32(record);
        const uint32_t height = bus_read32(record + 4);
        const uint32_t store = bus_read32(record + 16);
        Frame f;
        if (store != 0 && store == video_store_address() &&
            video_read_picture(store, width, height, f)) {
            sink.take(f);
            return;
        }
        capture();
    }
};

// ---- the window and the pace ----

// Paces the run to the board's clock (--speed real) and keeps the window
// live: its events taken and its picture redrawn at the screen's rate, from
// the poll between instructions. Neither changes what the program does.
struct Live {
    using Clock = std::chrono::steady_clock;
    bool window = false;
    bool real_speed = false;
    bool closed = false;
    Clock::time_point start = Clock::now();
    Clock::time_point rate_from = start;
    uint64_t rate_instructions = 0;
    double instructions_per_second = 0.0;

    void poll(uint64_t frame) {
        const uint64_t n = emu_instructions();
        Clock::time_point now = Clock::now();
        if (real_speed) {
            const auto board = std::chrono::microseconds(n / EMU_INSTRUCTIONS_PER_US);
            if (board > now - start) {
                std::this_thread::sleep_for(board - (now - start));
                now = Clock::now();
            }
        }
        if (!window) {
            return;
        }
        if (!window_poll()) {
            closed = true;
            emu_stop();
            return;
        }
        const std::chrono::duration<double> since = now - rate_from;
        if (since.count() >= 1.0) {
            instructions_per_second = static_cast<double>(n - rate_instructions) / since.count();
            rate_from = now;
            rate_instructions = n;
        }
        if (window_refresh_due()) {
            refresh(frame);
        }
    }

    void refresh(uint64_t frame) const {
        WindowStatus status;
        status.instructions_per_second = instructions_per_second;
        status.frame = frame;
        status.board_time_us = emu_instructions() / EMU_INSTRUCTIONS_PER_US;
        status.note = real_speed ? "real speed (50 MHz)" : "as fast as possible";
        window_refresh(status);
    }
};

// Reads an image: a regular file no larger than board memory.
bool read_file(const char* path, std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "a directory, not an image" : "not a regular file";
        ok = false;
    } else if (static_cast<uint64_t>(st.st_size) > uint64_t{RAM_END - RAM_BASE}) {
        error = "larger than board memory";
        ok = false;
    }
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                error = n < 0 ? std::strerror(errno) : "cannot read";
                ok = false;
                break;
            }
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

// "symbol+0xN" for the nearest symbol at or below addr ("?" if none).
std::string where(const ElfImage& image, uint32_t addr) {
    const std::string* best = nullptr;
    uint32_t best_value = 0;
    for (const auto& [name, value] : image.symbols) {
        if (value <= addr && (best == nullptr || value > best_value) && !name.empty() &&
            name[0] != '.' && name[0] != '$') {
            best = &name;
            best_value = value;
        }
    }
    if (best == nullptr) {
        return "?";
    }
    char off[16];
    std::snprintf(off, sizeof off, "+0x%" PRIx32, addr - best_value);
    return *best + (addr == best_value ? "" : off);
}

} // namespace

int emu_run_image(const EmuRunOptions& o) {
    std::string error;
    std::vector<uint8_t> bytes;
    ElfImage image;
    if (!tool_input_readable("microreyes-emu", o.image)) {
        return EMU_EXIT_REFUSED;
    }
    if (!read_file(o.image, bytes, error) || !elf_parse(bytes, image, error)) {
        std::fprintf(stderr, "microreyes-emu: %s: %s\n", o.image, error.c_str());
        return EMU_EXIT_REFUSED;
    }

    SerialInput input;
    if (o.input != nullptr) {
        input.fd = ::open(o.input, O_RDONLY);
        if (input.fd < 0) {
            std::fprintf(stderr, "microreyes-emu: %s: %s\n", o.input, std::strerror(errno));
            return EMU_EXIT_REFUSED;
        }
    } else {
        input.fd = STDIN_FILENO;
    }
    struct stat st {};
    input.blocking = fstat(input.fd, &st) == 0 && S_ISREG(st.st_mode);
    input.terminal = isatty(input.fd) != 0;

    // a folder that cannot be written in is refused before anything runs
    Frames frames;
    if (o.frames_dir != nullptr) {
        if (!launch_prepare_frames_dir("microreyes-emu", o.frames_dir)) {
            return EMU_EXIT_REFUSED;
        }
        frames.sink.dir = o.frames_dir;
        frames.enabled = true;
    }

    try {
        emu_reset();
    } catch (const std::exception& e) {
        // the board's memory is one reservation of address space, which a limit may refuse
        std::fprintf(stderr, "microreyes-emu: %s\n", e.what());
        return EMU_EXIT_REFUSED;
    }
    elf_load(bytes, image);
    emu_set_pc(image.entry);

    Live live;
    live.window = o.window;
    live.real_speed = o.real_speed;
    if (o.window) {
        if (!window_open("microreyes-emu", error)) {
            std::fprintf(stderr, "microreyes-emu: %s\n", error.c_str());
            return EMU_EXIT_REFUSED;
        }
        window_set_debug_key([] { emu_debug_key(); });
    }

    // the board's streams, with no bytes added; flushed as the program runs
    static char out_buf[1 << 16];
    static char err_buf[1 << 16];
    std::setvbuf(stdout, out_buf, _IOFBF, sizeof out_buf);
    std::setvbuf(stderr, err_buf, _IOFBF, sizeof err_buf);
    uart_echo(0, stdout);
    video_echo(stderr);
    uart_set_rx_empty_hook(0, [&input] { input.on_empty_look(); });

    // Frames: the board frees each frame's store and makes the next one at
    // the same address before pointing the screen at it, so the picture is
    // taken when the program enters ImageFree (a C or C++ symbol); an image
    // without that function
    // has its frames taken when the screen is pointed at a new store.
    uint32_t image_free = 0;
    const bool has_image_free = elf_function(image, "ImageFree", image_free);
    if (frames.enabled && has_image_free) {
        emu_set_pc_hook(image_free, [&frames] { frames.capture_image(); });
    }
    // statistics: a frame ends when frame-buffer address 0 gets a new store
    std::vector<uint64_t> frame_marks;
    video_set_fb_write_hook([&](int reg, uint32_t) {
        if (reg != 0) {
            return;
        }
        if (frames.enabled && !has_image_free) {
            frames.capture();
        }
        frame_marks.push_back(emu_instructions());
    });

    // the trace has a file of its own, so that the screen's text on the
    // error stream does not break into its lines
    FILE* trace = nullptr;
    if (o.trace != nullptr) {
        trace = std::fopen(o.trace, "w");
        if (trace == nullptr) {
            std::fprintf(stderr, "microreyes-emu: %s: %s\n", o.trace, std::strerror(errno));
            return EMU_EXIT_REFUSED;
        }
        emu_set_trace([trace](uint32_t pc, uint32_t word) {
            char text[TDIS_TEXT_SIZE];
            tdisasm(text, pc, word, 0, nullptr, nullptr, nullptr);
            std::fprintf(trace, "%08" PRIX32 ": %08" PRIX32 "  %s\n", pc, word, text);
        });
    }
    emu_check_hazards(o.hazards);
    emu_compile_blocks(!o.interpret);

    if (input.terminal && o.input == nullptr) {
        make_terminal_raw();
    }
    emu_set_poll(POLL_INTERVAL, [&input, &live, &frame_marks] {
        std::fflush(stdout);
        std::fflush(stderr);
        // what was sent is on the standard output already: keep no copy
        uart_clear_sent(0);
        uart_clear_sent(1);
        if (input.terminal) {
            input.fill();
        }
        live.poll(frame_marks.size());
    });

    tool_watch_signals("microreyes-emu", [&frames] {
        restore_terminal();
        if (frames.enabled) {
            frames.sink.finish();
        }
    });
    EmuStop why = EmuStop::Stopped;
    try {
        why = emu_run(o.max_instructions);
        tool_unwatch_signals();
    } catch (const std::exception& e) {
        tool_unwatch_signals();
        std::fflush(stdout);
        window_close();
        restore_terminal();
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        std::fprintf(stderr, "microreyes-emu: %s\n", e.what());
        return EMU_EXIT_REFUSED;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    window_close();
    restore_terminal();
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (trace != nullptr && std::fclose(trace) != 0) {
        std::fprintf(stderr, "microreyes-emu: cannot write %s\n", o.trace);
        return EMU_EXIT_REFUSED;
    }
    for (const EmuHazard& h : emu_hazards()) {
        std::fprintf(stderr,
                     "microreyes-emu: load-use hazard at %08" PRIX32
                     " (%s): $%s loaded at %08" PRIX32 " (%s)\n",
                     h.use, where(image, h.use).c_str(), tdis_reg_names[0][h.reg & 31], h.load,
                     where(image, h.load).c_str());
    }

    if (frames.enabled && !has_image_free) {
        frames.capture(); // the last frame stays on the screen
    }
    if (frames.enabled) {
        frames.sink.finish();
    }
    const uint64_t total = emu_instructions();
    if (o.stats) {
        std::fprintf(stderr, "microreyes-emu: %" PRIu64 " instructions\n", total);
        uint64_t from = 0;
        for (size_t i = 0; i <= frame_marks.size(); ++i) {
            const uint64_t to = i < frame_marks.size() ? frame_marks[i] : total;
            if (i == 0) {
                std::fprintf(stderr, "microreyes-emu: before the first frame: %" PRIu64 "\n",
                             to - from);
            } else {
                std::fprintf(stderr, "microreyes-emu: frame %zu: %" PRIu64 " instructions\n", i - 1,
                             to - from);
            }
            from = to;
        }
    }

    int status = EMU_EXIT_REFUSED;
    switch (why) {
    case EmuStop::Halted:
        if (emu_ran_off_image()) {
            std::fprintf(stderr,
                         "microreyes-emu: nothing to execute at %08" PRIX32
                         " (outside the image); status %d\n",
                         emu_ran_off_address(), emu_halt_status());
        }
        status = frames.sink.failed ? EMU_EXIT_REFUSED : emu_halt_status();
        break;
    case EmuStop::Limit:
        std::fprintf(stderr,
                     "microreyes-emu: stopped after %" PRIu64 " instructions at %08" PRIX32 "\n",
                     total, cpu().pc);
        status = EMU_EXIT_LIMIT;
        break;
    case EmuStop::Stopped:
        if (live.closed) {
            std::fprintf(stderr, "microreyes-emu: window closed at %08" PRIX32 "\n", cpu().pc);
            status = EMU_EXIT_INTERRUPTED;
            break;
        }
        std::fprintf(stderr, "microreyes-emu: interrupted with Ctrl-C at %08" PRIX32 "\n",
                     cpu().pc);
        status = EMU_EXIT_INTERRUPTED;
        break;
    }
    // a run whose output did not all arrive has failed, however it ended
    if (!tool_output_ok("microreyes-emu")) {
        return 1;
    }
    return status;
}

} // namespace sim
