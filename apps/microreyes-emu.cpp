// The board emulator's front end: loads a board program image (a 32-bit
// big-endian MIPS ELF executable) and runs it on the emulated processor.
// Serial port 0 is the standard output, the character screen's text the
// error stream, the standard input (or --input FILE) feeds serial port 0's
// receiver; the frames the video interface shows may be written as PNG, and
// shown live in a window whose keys reach PS/2 port 0.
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
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/disasm.h"
#include "board/sim/elf.h"
#include "board/sim/emu.h"
#include "board/sim/png.h"
#include "board/sim/sim.h"
#include "host/window.h"

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_REFUSED = 2;
constexpr int EXIT_LIMIT = 3;
constexpr int EXIT_INTERRUPTED = 130;
constexpr uint8_t KEY_CTRL_C = 0x03;
// how often (in instructions, about 5 ms of host time) the output is flushed
// and a terminal is looked at for keys
constexpr uint64_t POLL_INTERVAL = uint64_t{1} << 19;

const char* const USAGE =
    "usage: microreyes-emu IMAGE [--frames DIR] [--input FILE] [--max-instructions N]\n"
    "                            [--stats] [--trace] [--window] [--speed real|fast]\n"
    "Runs a board program image (32-bit big-endian MIPS ELF) on the emulated board.\n"
    "  --frames DIR            write every frame the screen shows as DIR/frame-NNN.png\n"
    "                          and a contact sheet DIR/contact-sheet.png\n"
    "  --input FILE            feed serial port 0 from FILE instead of the standard input\n"
    "  --max-instructions N    stop with status 3 after N instructions\n"
    "  --stats                 print the instruction counts, in all and per frame\n"
    "  --trace                 print every instruction executed on the error stream\n"
    "  --window                show the board's screen live in a window; its keys are\n"
    "                          PS/2 port 0's keyboard, Ctrl-T the debug key\n"
    "  --speed real|fast       real: run at the board's 50 MHz; fast (the default): as\n"
    "                          fast as possible\n"
    "Serial port 0 is the standard output, the character screen the error stream.\n"
    "Ctrl-T on the keyboard is the board's debug key; Ctrl-C ends the emulator.\n";

struct Options {
    const char* image = nullptr;
    const char* frames_dir = nullptr;
    const char* input = nullptr;
    uint64_t max_instructions = UINT64_MAX;
    bool stats = false;
    bool trace = false;
    bool window = false;
    bool real_speed = false; // --speed real
};

// 0: run; 1: help printed; -1: bad command line (message in error)
int parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            return 1;
        } else if (a == "--frames") {
            if (!value(o.frames_dir))
                return -1;
        } else if (a == "--input") {
            if (!value(o.input))
                return -1;
        } else if (a == "--max-instructions") {
            const char* v = nullptr;
            if (!value(v))
                return -1;
            char* end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(v, &end, 10);
            if (*v < '0' || *v > '9' || *end != '\0' || errno != 0) {
                error = std::string("bad instruction count: ") + v;
                return -1;
            }
            o.max_instructions = n;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--speed") {
            const char* v = nullptr;
            if (!value(v))
                return -1;
            if (std::strcmp(v, "real") != 0 && std::strcmp(v, "fast") != 0) {
                error = std::string("bad speed: ") + v + " (real or fast)";
                return -1;
            }
            o.real_speed = std::strcmp(v, "real") == 0;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return -1;
        } else if (o.image == nullptr) {
            o.image = argv[i];
        } else {
            error = "more than one image: " + a;
            return -1;
        }
    }
    if (o.image == nullptr) {
        error = "no image given";
        return -1;
    }
    return 0;
}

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
                sim::emu_stop();
                return;
            }
            if (terminal && b == sim::EMU_DEBUG_KEY) {
                sim::emu_debug_key();
                continue;
            }
            pending.push_back(b);
        }
    }

    void on_empty_look() {
        const uint64_t sent = sim::uart_sent_count(0);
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
        if (b == sim::EMU_DEBUG_KEY) {
            sim::emu_debug_key();
            return;
        }
        const char c = static_cast<char>(b);
        sim::uart_receive(0, std::string_view(&c, 1));
    }
};

// ---- frames and statistics ----

struct Frames {
    fs::path dir;
    bool enabled = false;
    std::vector<sim::RgbImage> images;
    bool failed = false;

    void capture() {
        sim::Frame f;
        if (!enabled || !sim::video_snapshot(f)) {
            return;
        }
        const size_t number = images.size();
        images.push_back(
            sim::rgb_from_pixel_words(f.words.data(), f.words.size(), f.width, f.height));
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03zu.png", number);
        const fs::path path = dir / name;
        if (!sim::write_png(path.string(), images.back())) {
            std::fprintf(stderr, "microreyes-emu: cannot write %s\n", path.c_str());
            failed = true;
        }
    }

    void finish() {
        if (images.empty()) {
            return;
        }
        const fs::path path = dir / "contact-sheet.png";
        if (!sim::write_png(path.string(), sim::contact_sheet(images))) {
            std::fprintf(stderr, "microreyes-emu: cannot write %s\n", path.c_str());
            failed = true;
        }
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
        const uint64_t n = sim::emu_instructions();
        Clock::time_point now = Clock::now();
        if (real_speed) {
            const auto board = std::chrono::microseconds(n / sim::EMU_INSTRUCTIONS_PER_US);
            if (board > now - start) {
                std::this_thread::sleep_for(board - (now - start));
                now = Clock::now();
            }
        }
        if (!window) {
            return;
        }
        if (!sim::window_poll()) {
            closed = true;
            sim::emu_stop();
            return;
        }
        const std::chrono::duration<double> since = now - rate_from;
        if (since.count() >= 1.0) {
            instructions_per_second = static_cast<double>(n - rate_instructions) / since.count();
            rate_from = now;
            rate_instructions = n;
        }
        if (sim::window_refresh_due()) {
            refresh(frame);
        }
    }

    void refresh(uint64_t frame) const {
        sim::WindowStatus status;
        status.instructions_per_second = instructions_per_second;
        status.frame = frame;
        status.board_time_us = sim::emu_instructions() / sim::EMU_INSTRUCTIONS_PER_US;
        status.note = real_speed ? "real speed (50 MHz)" : "as fast as possible";
        sim::window_refresh(status);
    }
};

bool prepare_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        std::fprintf(stderr, "microreyes-emu: cannot create directory %s\n", dir.c_str());
        return false;
    }
    return true;
}

bool read_file(const char* path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    const int parsed = parse(argc, argv, o, error);
    if (parsed == 1) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (parsed < 0) {
        std::fprintf(stderr, "microreyes-emu: %s\n%s", error.c_str(), USAGE);
        return EXIT_REFUSED;
    }

    std::vector<uint8_t> bytes;
    sim::ElfImage image;
    if (!read_file(o.image, bytes, error) || !sim::elf_parse(bytes, image, error)) {
        std::fprintf(stderr, "microreyes-emu: %s: %s\n", o.image, error.c_str());
        return EXIT_REFUSED;
    }

    SerialInput input;
    if (o.input != nullptr) {
        input.fd = ::open(o.input, O_RDONLY);
        if (input.fd < 0) {
            std::fprintf(stderr, "microreyes-emu: %s: %s\n", o.input, std::strerror(errno));
            return EXIT_REFUSED;
        }
    } else {
        input.fd = STDIN_FILENO;
    }
    struct stat st {};
    input.blocking = fstat(input.fd, &st) == 0 && S_ISREG(st.st_mode);
    input.terminal = isatty(input.fd) != 0;

    Frames frames;
    if (o.frames_dir != nullptr) {
        frames.dir = o.frames_dir;
        frames.enabled = true;
        if (!prepare_dir(frames.dir)) {
            return EXIT_REFUSED;
        }
    }

    sim::emu_reset();
    sim::elf_load(bytes, image);
    sim::emu_set_pc(image.entry);

    Live live;
    live.window = o.window;
    live.real_speed = o.real_speed;
    if (o.window) {
        if (!sim::window_open("microreyes-emu", error)) {
            std::fprintf(stderr, "microreyes-emu: %s\n", error.c_str());
            return EXIT_REFUSED;
        }
        sim::window_set_debug_key([] { sim::emu_debug_key(); });
    }

    // the board's streams, with no bytes added; flushed as the program runs
    static char out_buf[1 << 16];
    static char err_buf[1 << 16];
    std::setvbuf(stdout, out_buf, _IOFBF, sizeof out_buf);
    std::setvbuf(stderr, err_buf, _IOFBF, sizeof err_buf);
    sim::uart_echo(0, stdout);
    sim::video_echo(stderr);
    sim::uart_set_rx_empty_hook(0, [&input] { input.on_empty_look(); });

    // Frames: the board frees each frame's store and makes the next one at
    // the same address before pointing the screen at it, so the picture is
    // taken when the program enters ImageFree (a C or C++ symbol); an image
    // without that function
    // has its frames taken when the screen is pointed at a new store.
    uint32_t image_free = 0;
    const bool has_image_free = sim::elf_function(image, "ImageFree", image_free);
    if (frames.enabled && has_image_free) {
        sim::emu_set_pc_hook(image_free, [&frames] { frames.capture(); });
    }
    // statistics: a frame ends when frame-buffer address 0 gets a new store
    std::vector<uint64_t> frame_marks;
    sim::video_set_fb_write_hook([&](int reg, uint32_t) {
        if (reg != 0) {
            return;
        }
        if (frames.enabled && !has_image_free) {
            frames.capture();
        }
        frame_marks.push_back(sim::emu_instructions());
    });

    if (o.trace) {
        sim::emu_set_trace([](uint32_t pc, uint32_t word) {
            char text[TDIS_TEXT_SIZE];
            tdisasm(text, pc, word, 0, nullptr, nullptr, nullptr);
            std::fprintf(stderr, "%08" PRIX32 ": %08" PRIX32 "  %s\n", pc, word, text);
        });
    }

    if (input.terminal && o.input == nullptr) {
        make_terminal_raw();
    }
    sim::emu_set_poll(POLL_INTERVAL, [&input, &live, &frame_marks] {
        std::fflush(stdout);
        std::fflush(stderr);
        // what was sent is on the standard output already: keep no copy
        sim::uart_clear_sent(0);
        sim::uart_clear_sent(1);
        if (input.terminal) {
            input.fill();
        }
        live.poll(frame_marks.size());
    });

    sim::EmuStop why = sim::EmuStop::Stopped;
    try {
        why = sim::emu_run(o.max_instructions);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        sim::window_close();
        restore_terminal();
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        std::fprintf(stderr, "microreyes-emu: %s\n", e.what());
        return EXIT_REFUSED;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    sim::window_close();
    restore_terminal();
    std::setvbuf(stderr, nullptr, _IONBF, 0);

    if (frames.enabled && !has_image_free) {
        frames.capture(); // the last frame stays on the screen
    }
    if (frames.enabled) {
        frames.finish();
    }
    const uint64_t total = sim::emu_instructions();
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

    switch (why) {
    case sim::EmuStop::Halted:
        if (sim::emu_ran_off_image()) {
            std::fprintf(stderr,
                         "microreyes-emu: nothing to execute at %08" PRIX32
                         " (outside the image); status %d\n",
                         sim::emu_ran_off_address(), sim::emu_halt_status());
        }
        return frames.failed ? EXIT_REFUSED : sim::emu_halt_status();
    case sim::EmuStop::Limit:
        std::fprintf(stderr,
                     "microreyes-emu: stopped after %" PRIu64 " instructions at %08" PRIX32 "\n",
                     total, sim::cpu().pc);
        return EXIT_LIMIT;
    case sim::EmuStop::Stopped:
        if (live.closed) {
            std::fprintf(stderr, "microreyes-emu: window closed at %08" PRIX32 "\n",
                         sim::cpu().pc);
            return EXIT_INTERRUPTED;
        }
        std::fprintf(stderr, "microreyes-emu: interrupted with Ctrl-C at %08" PRIX32 "\n",
                     sim::cpu().pc);
        return EXIT_INTERRUPTED;
    }
    return EXIT_REFUSED;
}
