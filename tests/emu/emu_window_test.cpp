// The programs' --window: the emulator's run is the same with the window and
// at real speed (its counts repeat), every program refuses the window in one
// line without a display, and on an X display (Xvfb) closing the emulator's
// window ends the run with status 130.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "../optional_tools.h"
#include "../program_run.h"
#include "host/window.h"

#if defined(MICROREYES_XVFB)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

#define REQUIRE_PROGRAMS() REQUIRE_ASM_PROGRAMS()

#define REQUIRE_SDL2()                                                                             \
    do {                                                                                           \
        if (!sim::window_built())                                                                  \
            GTEST_SKIP() << "SDL2 was not found (Debian package libsdl2-dev): no window";          \
    } while (0)

std::string program(const std::string& name) {
    return shell_quoted(std::string(MICROREYES_BOARD_ASM_DIR) + "/" + name + ".elf");
}

const std::string EMU = shell_quoted(MICROREYES_EMU_TOOL);

class EmuWindow : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        dir = make_temp_dir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { std::system(("rm -rf " + shell_quoted(dir)).c_str()); }
};

TEST_F(EmuWindow, CountsRepeatWithTheWindowAndAtRealSpeed) {
    REQUIRE_PROGRAMS();
    REQUIRE_SDL2();
    const std::string args = program("frames") + " --stats </dev/null";
    const RunResult plain = run_in(dir, EMU + " " + args);
    const RunResult window = run_in(dir, "SDL_VIDEODRIVER=dummy " + EMU + " " + args + " --window");
    const RunResult real = run_in(dir, "SDL_VIDEODRIVER=dummy " + EMU + " " + args +
                                           " --window --speed real");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.err.find("microreyes-emu: frame 1: "), std::string::npos) << plain.err;
    for (const RunResult* r : {&window, &real}) {
        EXPECT_EQ(r->status, 0) << r->err;
        EXPECT_EQ(r->out, plain.out);
        EXPECT_EQ(r->err, plain.err);
    }
}

TEST_F(EmuWindow, SpeedTakesRealOrFast) {
    REQUIRE_PROGRAMS();
    EXPECT_EQ(run_in(dir, EMU + " " + program("hello") + " --speed fast </dev/null").status, 42);
    const RunResult bad = run_in(dir, EMU + " " + program("hello") + " --speed slow </dev/null");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "microreyes-emu: option --speed: slow not in {real,fast} (try --help)\n");
}

TEST_F(EmuWindow, EveryProgramRefusesTheWindowWithoutADisplayInOneLine) {
    const std::string bin = MICROREYES_BINARY_DIR;
    const std::string rib = shell_quoted(std::string(MICROREYES_SOURCE_DIR) + "/docs/sphere.rib");
    struct Case {
        const char* name;
        std::string command;
        bool needs_programs;
    };
    const Case cases[] = {
        {"microreyes-emu", EMU + " " + program("hello") + " --window", true},
        {"microreyes-demo", shell_quoted(bin + "/microreyes-demo") + " --window", false},
        {"microreyes-render", shell_quoted(bin + "/microreyes-render") + " " + rib + " --window",
         false},
    };
    const std::string reason =
        sim::window_built()
            ? "--window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
            : "--window is not available: built without SDL2 (Debian package libsdl2-dev)";
    for (const Case& c : cases) {
        if (c.needs_programs && !tools::have_asm_programs())
            continue;
        const RunResult r = run_in(
            dir, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + c.command + " </dev/null");
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.err, std::string(c.name) + ": " + reason + "\n");
        EXPECT_EQ(r.out, "") << c.name;
    }
}

#if defined(MICROREYES_XVFB)

// A close sent again to a window that has gone is no failure.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// A virtual X display of its own for the test.
struct Xvfb {
    pid_t pid = -1;
    std::string name;
    Display* display = nullptr;

    // Xvfb chooses a free display itself and tells its number on a pipe, so
    // tests running at once never share one.
    bool start() {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            // quiet, and gone with the test should it die
            ::close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string fd = std::to_string(fds[1]);
            execl(MICROREYES_XVFB, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                  "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        name = ":" + number;
        display = XOpenDisplay(name.c_str());
        if (display == nullptr) {
            stop();
            return false;
        }
        XSetErrorHandler(ignore_x_error);
        return true;
    }
    void stop() {
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~Xvfb() { stop(); }

    // The top-level window named `title`, 0 when there is none (yet).
    Window find(const char* title) {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (XQueryTree(display, root, &root, &parent, &children, &n) != 0) {
            for (unsigned int i = 0; i < n && found == 0; ++i) {
                char* window_name = nullptr;
                if (XFetchName(display, children[i], &window_name) != 0 &&
                    window_name != nullptr) {
                    if (std::string(window_name) == title)
                        found = children[i];
                    XFree(window_name);
                }
            }
            if (children != nullptr)
                XFree(children);
        }
        return found;
    }

    // What a window manager sends when the user closes the window.
    void close(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, w, False, NoEventMask, &e);
        XFlush(display);
    }
};

TEST_F(EmuWindow, ClosingTheWindowOnAnXDisplayEndsTheRunWithStatus130) {
    REQUIRE_PROGRAMS();
    Xvfb x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    // the echo program waits for serial input that never comes; the limit
    // ends it should the close not arrive
    const pid_t emu = fork();
    if (emu == 0) {
        setenv("DISPLAY", x.name.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        const std::string cmd = "cd " + shell_quoted(dir) + " && exec " + EMU + " " +
                                program("echo") +
                                " --window --max-instructions 5000000000 </dev/null "
                                ">stdout.txt 2>stderr.txt";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // a close that arrives while the window is still being set up is lost,
    // so it is sent again until the emulator ends (or a minute has passed)
    Window w = 0;
    int st = 0;
    bool ended = false;
    for (int wait = 0; wait < 600 && !ended; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // looked up each time: a window may be made anew while it is set up
        const Window now = x.find("microreyes-emu");
        w = now != 0 ? now : w;
        if (now != 0 && wait % 5 == 0)
            x.close(now);
        ended = waitpid(emu, &st, WNOHANG) == emu;
    }
    if (!ended) {
        kill(emu, SIGKILL);
        waitpid(emu, &st, 0);
    }
    ASSERT_NE(w, 0u) << "no window appeared: " << read_file(dir + "/stderr.txt");
    ASSERT_TRUE(ended) << "the emulator did not end when its window was closed";
    const std::string err = read_file(dir + "/stderr.txt");
    ASSERT_TRUE(WIFEXITED(st)) << err;
    EXPECT_EQ(WEXITSTATUS(st), 130) << err;
    EXPECT_EQ(err.rfind("microreyes-emu: window closed at ", 0), 0u) << err;
}

#else

TEST_F(EmuWindow, ClosingTheWindowOnAnXDisplayEndsTheRunWithStatus130) {
    GTEST_SKIP() << "needs Xvfb (Debian package xvfb), Xlib (libx11-dev) and SDL2 (libsdl2-dev)";
}

#endif

} // namespace
