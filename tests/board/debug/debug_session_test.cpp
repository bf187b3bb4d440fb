// Scripted sessions of the debug monitor: the board program debug_program.cpp
// runs on microreyes-emu with the monitor's commands in its serial input; the
// stops, listings and refusals are read from serial port 0, and the program
// reports every word of its code that differs from what it started with.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/image/emu_run.h"
#include "emu/elf.h"

namespace {

const std::string kImage = std::string(MICROREYES_BOARD_DIR) + "/board-debug.elf";
const std::string kEmu = MICROREYES_EMU;
constexpr char kDebugKey = 0x14;

std::string hex8(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The keys of a "b" command for address text `addr`.
std::string b_command(const std::string& addr) {
    std::string keys = "b";
    keys += addr;
    keys += '\n';
    return keys;
}

// One register display: every value with its label and marker, in order.
struct Value {
    std::string label;
    uint32_t value;
    char marker;
};

// The displays of the monitor's stops, in order.
std::vector<std::vector<Value>> displays(const std::string& out) {
    static const std::regex value_re("(.{7}) : ([0-9A-F]{8})([ *])  ");
    std::vector<std::vector<Value>> all;
    const std::string start = "\r\n Status : ";
    for (size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1)) {
        const size_t end = out.find("\r\n\r\n", at + start.size());
        const std::string text = out.substr(at, end == std::string::npos ? end : end - at);
        std::vector<Value> values;
        for (std::sregex_iterator m(text.begin(), text.end(), value_re), e; m != e; ++m) {
            values.push_back(Value{(*m)[1].str(),
                                   static_cast<uint32_t>(std::stoul((*m)[2].str(), nullptr, 16)),
                                   (*m)[3].str()[0]});
        }
        all.push_back(values);
    }
    return all;
}

class DebugSession : public EmuProgramTest {
  protected:
    DebugSession() : EmuProgramTest(kEmu, kImage) {}

    void SetUp() override {
        EmuProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const std::string bytes = read_file(kImage);
        std::string error;
        ASSERT_TRUE(sim::elf_parse(std::vector<uint8_t>(bytes.begin(), bytes.end()), elf_, error))
            << error;
    }

    uint32_t sym(const std::string& name) {
        uint32_t v = 0;
        EXPECT_TRUE(sim::elf_symbol(elf_, name, v)) << name;
        return v;
    }
    // The listing line of the stop at symbol `name` (+ offset).
    std::string at_line(const std::string& name, const std::string& text, uint32_t offset = 0) {
        return crlf(hex8(sym(name) + offset) + ":  -> " + text + "\n");
    }

    // Runs the case with `keys` typed after its name; the program ends with
    // status 0 once it has checked its code.
    RunResult run(const std::string& name, const std::string& keys) {
        RunResult r = run_with_input(name + "\n" + keys, 50000000);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(crlf("code checked\n")), std::string::npos) << r.out;
        return r;
    }

    sim::ElfImage elf_;
};

TEST_F(DebugSession, FirstStopMarksEveryNonZeroValueTheSecondOnlyWhatChanged) {
    const RunResult r = run("stops", "gg");
    const auto d = displays(r.out);
    ASSERT_EQ(d.size(), 2u) << r.out;
    ASSERT_EQ(d[0].size(), 38u) << r.out;
    ASSERT_EQ(d[1].size(), 38u) << r.out;
    for (const Value& v : d[0]) {
        EXPECT_EQ(v.marker, v.value != 0 ? '*' : ' ') << v.label;
    }
    // between the two breaks the program changes t0 only
    for (size_t i = 0; i < d[1].size(); ++i) {
        const Value& v = d[1][i];
        const bool changed = v.label == "    EPC" || v.label == " 8 (t0)";
        EXPECT_EQ(v.marker, changed ? '*' : ' ') << v.label;
        EXPECT_EQ(v.value != d[0][i].value, changed) << v.label;
    }
    EXPECT_NE(r.out.find(at_line("dbg_break1", "break\t0")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(at_line("dbg_break2", "break\t0")), std::string::npos) << r.out;
    // go at each of the program's own breaks went on after it
    EXPECT_NE(r.out.find(crlf("after the breaks\n")), std::string::npos) << r.out;
}

TEST_F(DebugSession, BreakpointIsHitOnEveryPassAndOnlyItsWordIsChanged) {
    const std::string func = hex8(sym("dbg_func"));
    const RunResult r = run("breakpoint", b_command(func) + "gggg");
    EXPECT_NE(r.out.find(crlf("Enter breakpoint: " + func + "\n" + "Insert breakpoint at " + func +
                              "\n" + func + ": b   addiu\tv0,v0,1\n")),
              std::string::npos)
        << r.out;
    EXPECT_EQ(count(r.out, crlf(func + ": b-> addiu\tv0,v0,1\n")), 3u) << r.out;
    EXPECT_EQ(displays(r.out).size(), 4u) << r.out;
    EXPECT_NE(r.out.find(crlf("calls 3\n")), std::string::npos) << r.out;
    // the breakpoint stays; nothing else of the code differs
    EXPECT_EQ(count(r.out, "changed "), 1u) << r.out;
    EXPECT_NE(r.out.find(crlf("changed " + func + " 24420001 0040000D\n")), std::string::npos)
        << r.out;
}

// Stepping from the program's break onto a branch, into its delay slot, and
// on to wherever the branch goes.
TEST_F(DebugSession, StepThroughBranchesAndTheirDelaySlots) {
    struct Case {
        const char* name;
        const char* branch;
        const char* branch_text;
        const char* slot;
        const char* lands;
        const char* lands_text;
        const char* result;
    };
    const Case cases[] = {
        {"step-taken", "dbg_br", "beq\ta0,zero,0x", "dbg_ds", "dbg_target", "li\tv0,2", "result 2"},
        {"step-not-taken", "dbg_br", "beq\ta0,zero,0x", "dbg_ds", "dbg_fall", "li\tv0,1",
         "result 1"},
        {"step-jr", "dbg_jr", "jr\tt9", "dbg_jr_ds", "dbg_jr_target", "li\tv0,3", "result 3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RunResult r = run(k.name, "sssg");
        const auto d = displays(r.out);
        ASSERT_EQ(d.size(), 4u) << r.out;
        const size_t at_branch = r.out.find(crlf(hex8(sym(k.branch)) + ":  -> " + k.branch_text));
        const size_t at_slot = r.out.find(at_line(k.slot, "addiu\tt1,t1,1"));
        const size_t at_lands = r.out.find(at_line(k.lands, k.lands_text));
        EXPECT_NE(at_branch, std::string::npos) << r.out;
        EXPECT_NE(at_slot, std::string::npos) << r.out;
        EXPECT_NE(at_lands, std::string::npos) << r.out;
        EXPECT_LT(at_branch, at_slot);
        EXPECT_LT(at_slot, at_lands);
        // the stop in the delay slot: Cause bit 31, EPC at the branch
        EXPECT_NE(d[2][1].value & 0x80000000u, 0u) << d[2][1].label;
        EXPECT_EQ(d[2][2].value, sym(k.branch)) << d[2][2].label;
        EXPECT_NE(r.out.find(crlf(std::string(k.result) + "\n")), std::string::npos) << r.out;
        EXPECT_EQ(count(r.out, "changed "), 0u) << r.out;
    }
}

TEST_F(DebugSession, RunToTheReturnAddress) {
    const RunResult r = run("return", "Pg");
    EXPECT_EQ(displays(r.out).size(), 2u) << r.out;
    const size_t at_break = r.out.find(at_line("dbg_ret_break", "break\t0"));
    const size_t at_back = r.out.find(at_line("dbg_ret_back", "addiu\tv0,v0,10"));
    EXPECT_NE(at_break, std::string::npos) << r.out;
    EXPECT_NE(at_back, std::string::npos) << r.out;
    EXPECT_LT(at_break, at_back);
    EXPECT_NE(r.out.find(crlf("result 16\n")), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "changed "), 0u) << r.out;
}

TEST_F(DebugSession, DebugKeyStopsARunningLoopAndGoResumesIt) {
    // the debug key follows the first byte the loop waits for
    const RunResult r = run("key", std::string(".") + kDebugKey + "gq");
    const auto d = displays(r.out);
    ASSERT_EQ(d.size(), 1u) << r.out;
    EXPECT_EQ(d[0][1].value & 0x7c, 0u) << "an interrupt";
    EXPECT_NE(d[0][1].value & 0x400, 0u) << "on line 2";
    EXPECT_EQ(count(r.out, ":  -> "), 1u) << r.out;
    EXPECT_LT(r.out.find(crlf("waiting\n")), r.out.find(":  -> "));
    EXPECT_NE(r.out.find(crlf("got . q\n")), std::string::npos) << r.out;
}

TEST_F(DebugSession, RefusedBreakpointsPrintOneLineAndOverwriteNothing) {
    const uint32_t sled = sym("dbg_sled");
    std::string keys = b_command(hex8(sled));
    struct Refusal {
        std::string typed;
        std::string line;
    };
    const Refusal refusals[] = {
        {hex8(sled), "No breakpoint at " + hex8(sled) + ": one is set there"},
        {"80000000", "No breakpoint at 80000000: not a word of program memory"},
        {"3ffffffc", "No breakpoint at 3FFFFFFC: not a word of program memory"},
        {hex8(sled + 2), "No breakpoint at " + hex8(sled + 2) + ": not a word of program memory"},
        // the library's "%x" finds no number; the line is dropped, so the
        // next command's address is read
        {"zz", "No breakpoint: no hexadecimal address"},
        {"ffffffffff", "No breakpoint at FFFFFFFF: not a word of program memory"},
        // where the monitor itself runs: the stops would nest without end
        {"40000080", "No breakpoint at 40000080: the exception entry or the monitor's own code"},
        {hex8(sym("_xcpt_entry")), "No breakpoint at " + hex8(sym("_xcpt_entry")) +
                                       ": the exception entry or the monitor's own code"},
        {hex8(sym("_ZN5board11dbg_handlerEPNS_10xcpt_frameE")),
         "No breakpoint at " + hex8(sym("_ZN5board11dbg_handlerEPNS_10xcpt_frameE")) +
             ": the exception entry or the monitor's own code"},
        {hex8(sym("_ZN5board5sputsEPKc")), "No breakpoint at " + hex8(sym("_ZN5board5sputsEPKc")) +
                                               ": the exception entry or the monitor's own code"},
        {hex8(sym("vsnprintf")), "No breakpoint at " + hex8(sym("vsnprintf")) +
                                     ": the exception entry or the monitor's own code"},
    };
    for (const Refusal& k : refusals) {
        keys += b_command(k.typed);
    }
    for (uint32_t i = 1; i <= 16; ++i) {
        keys += b_command(hex8(sled + 4 * i));
    }
    keys += "g";
    const RunResult r = run("refusals", keys);
    for (const Refusal& k : refusals) {
        EXPECT_NE(r.out.find(crlf("Enter breakpoint: " + k.typed + "\n" + k.line + "\n")),
                  std::string::npos)
            << k.typed << "\n"
            << r.out;
    }
    const std::string full = hex8(sled + 64);
    EXPECT_NE(r.out.find(crlf("Enter breakpoint: " + full + "\nNo breakpoint at " + full +
                              ": all 16 are in use\n")),
              std::string::npos)
        << r.out;
    // the 16 breakpoints are in the code, nothing else
    EXPECT_EQ(count(r.out, "changed "), 16u) << r.out;
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_NE(r.out.find(crlf("changed " + hex8(sled + 4 * i) + " 00000000 " +
                                  hex8(((0x10000u + i) << 6) | 0xd) + "\n")),
                  std::string::npos)
            << i;
    }
}

// ---- at a terminal ----

// The emulator on a pseudo-terminal, as a person runs it: keys are typed on
// the terminal, which the emulator puts into raw mode and gives back cooked.
class TerminalSession : public DebugSession {
  protected:
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
        DebugSession::TearDown();
    }

    void start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {kEmu, kImage};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    bool cooked() {
        termios t{};
        return tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
    }
    // Reads what the terminal shows until `until` holds (true) or a few
    // seconds pass (false).
    bool wait_for(const std::function<bool()>& until) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!until()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                char buf[4096];
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0) {
                    shown_.append(buf, static_cast<size_t>(n));
                }
            }
        }
        return true;
    }
    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Waits for the emulator to end; its wait status.
    int finish() {
        int status = 0;
        EXPECT_TRUE(wait_for([&] {
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
            }
            return pid_ < 0;
        }));
        // what the terminal still holds
        pollfd p{master_, POLLIN, 0};
        char buf[4096];
        ssize_t n = 0;
        while (poll(&p, 1, 50) > 0 && (n = read(master_, buf, sizeof buf)) > 0) {
            shown_.append(buf, static_cast<size_t>(n));
        }
        return status;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string shown_;
};

TEST_F(TerminalSession, SingleKeysWithoutEnterAndTheTerminalGivenBack) {
    start();
    ASSERT_TRUE(wait_for([&] { return !cooked(); })) << "raw mode";
    // Enter on a raw terminal is a carriage return
    type("stops\r");
    ASSERT_TRUE(wait_for([&] { return shown_.find(":  -> ") != std::string::npos; })) << shown_;
    type("g");
    ASSERT_TRUE(wait_for([&] { return count(shown_, ":  -> ") == 2; })) << shown_;
    type("g");
    const int status = finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << shown_;
    EXPECT_NE(shown_.find("after the breaks"), std::string::npos) << shown_;
    EXPECT_TRUE(cooked());
}

// However the emulator ends, the terminal is cooked again.
TEST_F(TerminalSession, TerminalGivenBackOnEveryEnding) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool signal; // SIGINT from outside, else Ctrl-C typed
        bool limit;  // the instruction limit ends the run
        int status;
    };
    const Case cases[] = {
        {"Ctrl-C typed", {}, false, false, 130},
        // an orderly end: status 128 + the signal
        {"SIGINT from outside", {}, true, false, 128 + SIGINT},
        {"instruction limit", {"--max-instructions", "20000000"}, false, true, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        shown_.clear();
        start(k.args);
        ASSERT_TRUE(wait_for([&] { return !cooked(); })) << "raw mode";
        type("key\r");
        ASSERT_TRUE(wait_for([&] { return shown_.find("waiting") != std::string::npos; }))
            << shown_;
        if (k.signal) {
            kill(pid_, SIGINT);
        } else if (!k.limit) {
            type("\x03");
        }
        const int status = finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == k.status) << status;
        if (k.signal) {
            EXPECT_NE(shown_.find("microreyes-emu: interrupted by SIGINT"), std::string::npos)
                << shown_;
        }
        EXPECT_TRUE(cooked());
        close(master_);
        master_ = -1;
    }
}

} // namespace
