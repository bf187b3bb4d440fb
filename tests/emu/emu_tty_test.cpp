// microreyes-emu on a terminal (a pseudo-terminal here): single keys reach
// serial port 0 without Enter, Ctrl-T is the debug key, Ctrl-C ends the
// emulator, and the terminal is given back as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "../optional_tools.h"

namespace {

// Reads from fd until `text` has arrived (true) or two seconds passed.
bool read_until(int fd, std::string& got, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        got.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// Waits until the terminal's canonical mode is `canonical` (true) or two
// seconds passed.
bool wait_mode(int fd, bool canonical) {
    for (int i = 0; i < 200; ++i) {
        termios t{};
        if (tcgetattr(fd, &t) == 0 && ((t.c_lflag & ICANON) != 0) == canonical) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

TEST(EmuTerminal, KeysGoStraightToTheBoardAndCtrlCGivesTheTerminalBack) {
    REQUIRE_ASM_PROGRAMS();
    const std::string image = std::string(MICROREYES_BOARD_ASM_DIR) + "/echo.elf";
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(MICROREYES_EMU_TOOL, MICROREYES_EMU_TOOL, image.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string got;
    bool ok = wait_mode(master, false);
    EXPECT_TRUE(ok) << "the terminal was not put into raw mode";
    if (ok) {
        EXPECT_EQ(write(master, "ab", 2), 2);
        EXPECT_TRUE(read_until(master, got, "ab")) << got;
        EXPECT_EQ(write(master, "\x14", 1), 1); // the debug key: the board's handler prints '!'
        EXPECT_TRUE(read_until(master, got, "ab!")) << got;
        EXPECT_EQ(write(master, "\x03", 1), 1);
        EXPECT_TRUE(read_until(master, got, "interrupted with Ctrl-C")) << got;
        EXPECT_TRUE(wait_mode(master, true)) << "the terminal was not restored";
    }
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        usleep(10000);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the emulator did not end";
    } else {
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
    }
    close(master);
}

} // namespace
