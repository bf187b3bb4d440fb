// microreyes-emu end to end: the hand-written program's output and status,
// serial input from a file with the debug key in it, the instruction limit,
// the frames of --frames, --stats, and the images and command lines it refuses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "../optional_tools.h"
#include "../png_readback.h"
#include "../program_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the emulator as a separate process and judges it by exit status, the text on both streams
// and the files it writes. The fixture gives each test a folder, and its run() sends the streams
// to files there and reads them back; tests that need a failing output or a signal start the
// process themselves. A program's own status is passed on, while the emulator uses 1 for lost
// output, 2 for a refused image or command line, 3 for the instruction limit and 128 plus the
// number for a signal. Tests that need the board programs begin with REQUIRE_PROGRAMS.
#define REQUIRE_PROGRAMS() REQUIRE_ASM_PROGRAMS()

// Takes the bare name: "hello" becomes hello.elf in the folder fixed at build time.
std::string program(const std::string& name) {
    return std::string(MICROREYES_BOARD_ASM_DIR) + "/" + name + ".elf";
}

class EmuApp : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process number and test name together keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("microreyes-emu-" + std::to_string(getpid()) + "-" + info->name());
        // Process numbers come round again, so a folder left by an interrupted run could still be
        // here.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Removes the folder after a failure too, so the messages of the checks have to carry the text
    // needed to understand it.
    void TearDown() override { fs::remove_all(dir); }

    using Result = RunResult;
    // Runs the emulator with `args`, standard input from `input` (a file).
    Result run(const std::string& args, const std::string& input = "/dev/null") const {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        Result r;
        // The line goes through a shell. Tool, input and output paths are quoted here, but args is
        // passed as it stands, so that it can hold several options; callers quote the paths inside
        // it. The default input is /dev/null, which ends at once instead of waiting at a terminal.
        r.status = shell_status(shell_quoted(MICROREYES_EMU_TOOL) + " " + args + " <" +
                                shell_quoted(input) + " >" + shell_quoted(out.string()) + " 2>" +
                                shell_quoted(err.string()));
        // The next run writes over both files, so the text is copied into the result. That lets a
        // test hold two results and compare them.
        r.out = read_file(out);
        r.err = read_file(err);
        return r;
    }
};

TEST_F(EmuApp, HandWrittenProgramPrintsThroughSerialPortZeroAndExitsWithItsStatus) {
    REQUIRE_PROGRAMS();
    const Result r = run(shell_quoted(program("hello")));
    // 42 is the program's own status and differs from the ones the emulator uses for itself.
    EXPECT_EQ(r.status, 42);
    EXPECT_EQ(r.out, "Hello from the board!\r\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(EmuApp, SerialInputReachesTheReceiverAndTheDebugKeyInterrupts) {
    REQUIRE_PROGRAMS();
    const fs::path in = dir / "keys";
    // The literal is split because "c" is a hexadecimal digit: written in one piece, the escape
    // would read on as \x14c.
    write_file(in, "ab\x14"
                   "cq");
    // from --input and from the standard input alike; neither sending the
    // prompt nor the start-up's flush takes input, the debug key is not
    // received as data
    for (const std::string& args : {"--input " + shell_quoted(in.string()), std::string()}) {
        SCOPED_TRACE(args);
        // With --input the standard input is empty, and without it the keys come from there, so
        // each round has a single source.
        const Result r = run(shell_quoted(program("echo")) + " " + args,
                             args.empty() ? in.string() : "/dev/null");
        EXPECT_EQ(r.status, 0) << r.err;
        // The prompt, then a and b sent back, "!" in the place of the debug key, then c and q.
        EXPECT_EQ(r.out, "> ab!cq");
    }
}

TEST_F(EmuApp, StopsPastTheInstructionLimitWithStatusThree) {
    REQUIRE_PROGRAMS();
    // Too few for the program to reach its own exit, whose status would be 42.
    const Result r = run(shell_quoted(program("hello")) + " --max-instructions 20");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("stopped after 20 instructions"), std::string::npos) << r.err;
    // enough instructions: the program ends by itself
    EXPECT_EQ(run(shell_quoted(program("hello")) + " --max-instructions 100000").status, 42);
}

TEST_F(EmuApp, FramesAreTakenAtImageFreeAndCountedByStats) {
    REQUIRE_PROGRAMS();
    const fs::path frames = dir / "frames";
    const Result r =
        run(shell_quoted(program("frames")) + " --stats --frames " + shell_quoted(frames.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    const PngReadBack f0 = read_png_rgb((frames / "frame-000.png").string());
    const PngReadBack f1 = read_png_rgb((frames / "frame-001.png").string());
    ASSERT_TRUE(f0.ok);
    ASSERT_TRUE(f1.ok);
    // Two frames and no third: the end of the program does not add a picture.
    EXPECT_FALSE(fs::exists(frames / "frame-002.png"));
    EXPECT_TRUE(fs::exists(frames / "contact-sheet.png"));
    ASSERT_EQ(f0.width, 800u);
    ASSERT_EQ(f0.height, 600u);
    // row 0 of the store is the bottom row of the picture
    using Rgb = std::tuple<int, int, int>;
    // Both ends of the bottom line are red in frame 0. In frame 1 only its first pixel is blue and
    // the next is black, so the store was cleared in between.
    EXPECT_EQ(f0.at(0, 599), Rgb(255, 0, 0));
    EXPECT_EQ(f0.at(799, 599), Rgb(255, 0, 0));
    EXPECT_EQ(f0.at(0, 598), Rgb(0, 0, 0));
    EXPECT_EQ(f1.at(0, 599), Rgb(0, 0, 255));
    EXPECT_EQ(f1.at(1, 599), Rgb(0, 0, 0));
    // all instructions, then the stretch before the first frame and each
    // frame, which add up to the whole
    unsigned long long total = 0, before = 0, frame0 = 0, frame1 = 0;
    // A result of 4 means that the text before each number matched too, in this order. sscanf does
    // not report whether the words after the last number did.
    ASSERT_EQ(std::sscanf(r.err.c_str(),
                          "microreyes-emu: %llu instructions\n"
                          "microreyes-emu: before the first frame: %llu\n"
                          "microreyes-emu: frame 0: %llu instructions\n"
                          "microreyes-emu: frame 1: %llu instructions\n",
                          &total, &before, &frame0, &frame1),
              4)
        << r.err;
    // No instruction is counted twice or left out, so the last frame's stretch has to include the
    // run down to the program's end.
    EXPECT_EQ(before + frame0 + frame1, total);
    EXPECT_GT(frame0, 800u * 4); // the second frame's clearing and drawing
    EXPECT_EQ(r.err.find("frame 2: "), std::string::npos) << r.err;
}

// --interpret runs the same program without compiled blocks: the same
// output, statistics and status.
TEST_F(EmuApp, InterpretGivesTheSameRunAsCompiledBlocks) {
    REQUIRE_PROGRAMS();
    for (const char* name : {"hello", "frames"}) {
        SCOPED_TRACE(name);
        const Result compiled = run(shell_quoted(program(name)) + " --stats");
        const Result interpreted = run(shell_quoted(program(name)) + " --stats --interpret");
        EXPECT_EQ(interpreted.status, compiled.status);
        EXPECT_EQ(interpreted.out, compiled.out);
        // The error text holds the --stats figures, so both ways of running must count the same
        // number of instructions.
        EXPECT_EQ(interpreted.err, compiled.err);
        // Without this check two runs that both printed no statistics would pass as equal.
        EXPECT_NE(compiled.err.find(" instructions\n"), std::string::npos) << compiled.err;
    }
}

TEST_F(EmuApp, FramesOfAnImageWithoutImageFreeAreTakenWhenTheScreenMoves) {
    REQUIRE_PROGRAMS();
    const fs::path frames = dir / "frames";
    const Result r =
        run(shell_quoted(program("frames_nohook")) + " --frames " + shell_quoted(frames.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    const PngReadBack f0 = read_png_rgb((frames / "frame-000.png").string());
    const PngReadBack f1 = read_png_rgb((frames / "frame-001.png").string());
    ASSERT_TRUE(f0.ok);
    ASSERT_TRUE(f1.ok);
    // Again two pictures: one when the screen moves and one at the end of the run.
    EXPECT_FALSE(fs::exists(frames / "frame-002.png"));
    using Rgb = std::tuple<int, int, int>;
    // the first store as it was when the screen left it, the second at the end
    EXPECT_EQ(f0.at(0, 599), Rgb(255, 0, 0));
    EXPECT_EQ(f0.at(799, 599), Rgb(255, 0, 0));
    EXPECT_EQ(f1.at(0, 599), Rgb(0, 0, 255));
    EXPECT_EQ(f1.at(1, 599), Rgb(0, 0, 0));
}

TEST_F(EmuApp, TraceShowsEachInstructionDisassembledInItsOwnFile) {
    REQUIRE_PROGRAMS();
    const fs::path trace = dir / "trace.txt";
    const Result r = run(shell_quoted(program("hello")) + " --trace " +
                         shell_quoted(trace.string()) + " --max-instructions 3");
    EXPECT_EQ(r.status, 3);
    // Address, instruction word, then the disassembly. Immediates of addiu are shown in decimal:
    // the low half 0050 of the second word is 80. The limit of 3 gives exactly three lines.
    EXPECT_EQ(read_file(trace), "40000000: 3C104000  lui\ts0,0x4000\n"
                                "40000004: 26100050  addiu\ts0,s0,80\n"
                                "40000008: 3C11A001  lui\ts1,0xa001\n");
    // the error stream keeps only the emulator's own line
    EXPECT_EQ(r.err.find("40000000: "), std::string::npos) << r.err;
    // a whole run: every line of the file is a trace line
    const Result f =
        run(shell_quoted(program("frames")) + " --trace " + shell_quoted(trace.string()));
    EXPECT_EQ(f.status, 0) << f.err;
    const std::string t = read_file(trace);
    size_t count = 0;
    for (size_t at = 0; at < t.size(); at = t.find('\n', at) + 1) {
        // An address has eight digits, so the colon and the blank stand at columns 8 and 9 of
        // every line.
        EXPECT_EQ(t.substr(at + 8, 2), ": ") << t.substr(at, 40);
        ++count;
    }
    // Keeps an empty or very short trace from passing, since the loop above would find nothing
    // wrong with it.
    EXPECT_GT(count, 100u);
    // The folder "no" does not exist, so the trace file cannot be opened and the run is refused.
    EXPECT_EQ(
        run(shell_quoted(program("hello")) + " --trace " + shell_quoted((dir / "no/such").string()))
            .status,
        2);
}

TEST_F(EmuApp, HazardsNamesEachLoadUseSiteOnce) {
    REQUIRE_PROGRAMS();
    // mem has one, on purpose, at the symbol `hazard`; hello has none
    const Result r = run(shell_quoted(program("mem")) + " --hazards");
    // Reporting a hazard does not change the status; the program ends as it would without the
    // option.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string prefix = "microreyes-emu: load-use hazard at ";
    ASSERT_EQ(r.err.find(prefix), 0u) << r.err;
    // The first newline is also the last character, so there is exactly one line even if the site
    // is executed more than once.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find(" (hazard): $t3 loaded at "), std::string::npos) << r.err;
    const Result clean = run(shell_quoted(program("hello")) + " --hazards");
    EXPECT_EQ(clean.status, 42);
    EXPECT_EQ(clean.err, "");
}

TEST_F(EmuApp, RefusesBadImagesWithOneLineAndStatusTwo) {
    REQUIRE_PROGRAMS();
    const std::string good = read_file(program("hello"));
    ASSERT_GT(good.size(), 100u);
    // Works on a copy and replaces as many bytes as it is given, so the length and all other
    // offsets of the image stay the same.
    auto patched = [&good](size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // the first program header is at e_phoff (bytes 28-31), p_vaddr 8 bytes in
    const auto phoff =
        static_cast<size_t>(static_cast<uint8_t>(good[30]) << 8 | static_cast<uint8_t>(good[31]));
    // The patched offsets are fields of the 32-bit ELF header: 4 class, 5 byte order, 16 type, 18
    // machine, 24 entry address, 44 number of program headers. Values with zero bytes are built
    // with an explicit length, because a plain literal would end at the first zero: "\x00\x01"
    // would be empty and patch nothing. Cutting at phoff + 32 keeps the first program header,
    // which is 32 bytes long, and drops what follows it.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"not ELF", "#!/bin/sh\necho hello\n", "not an ELF file"},
        {"truncated header", good.substr(0, 30), "truncated ELF header"},
        {"truncated segment", good.substr(0, phoff + 32), "truncated"},
        {"little-endian", patched(5, "\x01"), "not big-endian"},
        {"64-bit", patched(4, "\x02"), "not a 32-bit ELF file"},
        {"wrong machine", patched(18, std::string("\x00\x3e", 2)), "not a MIPS program"},
        {"relocatable object", patched(16, std::string("\x00\x01", 2)), "not an executable"},
        {"segment outside memory", patched(phoff + 8, std::string("\x10\x00\x00\x00", 4)),
         "outside board memory"},
        {"segment past the end of memory", patched(phoff + 8, "\x7f\xff\xff\xf0"),
         "outside board memory"},
        {"no program headers", patched(44, std::string("\x00\x00", 2)), "no loadable segment"},
        {"entry outside the segments", patched(24, std::string("\x50\x00\x00\x00", 4)),
         "outside every segment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path image = dir / "image";
        // The same file is written anew for each case, so the emulator sees one damaged image at a
        // time.
        write_file(image, c.bytes);
        const Result r = run(shell_quoted(image.string()));
        EXPECT_EQ(r.status, 2);
        // Nothing on the standard output shows that no part of the program ran.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    const Result missing = run(shell_quoted((dir / "no-such-image").string()));
    EXPECT_EQ(missing.status, 2);
    // only regular files are read: not a directory, not an endless device
    for (const char* path : {"/tmp", "/dev/zero"}) {
        SCOPED_TRACE(path);
        const Result r = run(shell_quoted(path));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

TEST_F(EmuApp, BadCommandLinesGetOneLineWithStatusTwo) {
    // Needs no board programs: the arguments are judged before any image is opened, so x.elf does
    // not have to exist. In the last case "--stats" must not be taken as the name of the input
    // file.
    const struct {
        std::string args;
        const char* problem;
    } cases[] = {
        {"", "no image given"},
        {"--max-instructions", "option --max-instructions needs a number"},
        {"x.elf --max-instructions 12x", "option --max-instructions needs a number, not '12x'"},
        {"x.elf --max-instructions -5", "option --max-instructions needs a number, not '-5'"},
        {"x.elf --bogus", "unknown option '--bogus'"},
        {"a.elf b.elf", "unexpected argument 'b.elf'"},
        {"x.elf --frames", "option --frames needs a directory"},
        {"x.elf --input --stats", "option --input needs a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The message is compared whole, so a second line or other wording fails.
        EXPECT_EQ(r.err, std::string("microreyes-emu: ") + c.problem + " (try --help)\n");
    }
    const Result help = run("x.elf --stats --help");
    // --help wins over the image and the other option, and is no error.
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 looks at the start of the text only, so this means "begins with".
    EXPECT_EQ(help.out.rfind("usage: microreyes-emu IMAGE [--frames DIR]", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--max-instructions N  stop with status 3"), std::string::npos);
    // help that cannot be written is a failure
    const std::string full = shell_quoted(MICROREYES_EMU_TOOL) + " --help >/dev/full 2>/dev/null";
    // /dev/full can be opened, but each write to it fails. run() is of no use here because it
    // sends the output to a file of its own.
    const int rc = std::system(full.c_str());
    // The exit status has a meaning only if the shell was started and ended by itself.
    ASSERT_TRUE(rc != -1 && WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
}

// What cannot be read whole, or written in, is refused before the program
// runs; output that did not arrive is a failed run, however the program ended.
TEST_F(EmuApp, RefusesInputsAndFoldersItCannotUseAndReportsLostOutput) {
    REQUIRE_PROGRAMS();
    for (const char* image : {"/dev/zero", "/dev/urandom", "/tmp"}) {
        SCOPED_TRACE(image);
        const Result r = run(image);
        EXPECT_EQ(r.status, 2);
        // Two of these are endless devices, so the kind of file has to be checked before reading;
        // reading to the end first would never finish.
        EXPECT_EQ(r.err,
                  std::string("microreyes-emu: cannot read ") + image + ": not a regular file\n");
    }
    // nothing can be made in /proc, by root either: the frames would be lost
    const Result ro = run(shell_quoted(program("frames")) + " --frames /proc");
    // /proc exists, so finding the directory is not enough to accept it.
    EXPECT_EQ(ro.status, 2);
    EXPECT_EQ(ro.out, "");
    EXPECT_EQ(ro.err, "microreyes-emu: cannot write in directory /proc\n");

    const std::string emu = shell_quoted(MICROREYES_EMU_TOOL);
    const std::string err = shell_quoted((dir / "stderr").string());
    const std::string out = shell_quoted((dir / "stdout").string());
    // Three kinds of output are lost in turn: the program's, the statistics and the help text.
    // Each must give 1, also for hello, which by itself would end with 42.
    for (const std::string& cmd :
         {emu + " " + shell_quoted(program("hello")) + " < /dev/null > /dev/full 2> " + err,
          emu + " " + shell_quoted(program("hello")) + " --stats < /dev/null > " + out +
              " 2> /dev/full",
          emu + " --help > /dev/full 2> " + err}) {
        SCOPED_TRACE(cmd);
        // Takes away the message of the command before, which could otherwise satisfy the check
        // below.
        std::remove((dir / "stderr").c_str());
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 1);
        // When the error stream itself is the full device there is no message to read, and the
        // status is the only sign.
        if (cmd.find("2> /dev/full") == std::string::npos) {
            EXPECT_EQ(read_file(dir / "stderr").rfind("microreyes-emu: cannot write output: ", 0),
                      0u);
        }
    }
}

// A signal ends a waiting program in order: one line, status 128 + signal.
TEST_F(EmuApp, SignalsEndTheRunWithOneLine) {
    REQUIRE_PROGRAMS();
    const fs::path fifo = dir / "input";
    // A named pipe keeps the emulator waiting: while the test holds the writing end open without
    // sending anything, a read finds neither data nor the end of the input.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Forked here and not started through a shell, so that pid is the emulator itself and the
        // signal reaches it directly.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child sends its streams to files before it turns into the emulator. If this or
            // execl fails it leaves with _exit, which skips the exit handlers and buffers copied
            // from the test process; 99 and 98 tell the two failures apart.
            if (freopen((dir / "stdout").c_str(), "w", stdout) == nullptr ||
                freopen((dir / "stderr").c_str(), "w", stderr) == nullptr)
                _exit(99);
            const std::string image = program("echo");
            execl(MICROREYES_EMU_TOOL, MICROREYES_EMU_TOOL, image.c_str(), "--input", fifo.c_str(),
                  static_cast<char*>(nullptr));
            _exit(98);
        }
        // the emulator waits for serial input that never comes
        const int writer = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        // Waits up to 500 times 10 ms, about 5 seconds, for the prompt. Its arrival shows that the
        // program is running; a signal sent earlier could hit the process while it is still
        // starting.
        for (int i = 0; i < 500 && read_file(dir / "stdout").empty(); ++i)
            usleep(10000);
        kill(pid, sig);
        int rc = 0;
        ASSERT_EQ(waitpid(pid, &rc, 0), pid);
        // Closed after the wait, since closing it earlier would end the input and could let the
        // program finish without the signal.
        close(writer);
        // True only if the emulator caught the signal and exited by itself; a process killed by
        // the signal would fail here.
        ASSERT_TRUE(WIFEXITED(rc));
        // For example 128 + 2 = 130 for SIGINT and 128 + 15 = 143 for SIGTERM.
        EXPECT_EQ(WEXITSTATUS(rc), 128 + sig);
        const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
        EXPECT_EQ(read_file(dir / "stderr"),
                  std::string("microreyes-emu: interrupted by ") + name + "\n");
        // what the program sent before is there
        EXPECT_EQ(read_file(dir / "stdout"), "> ");
    }
}

} // namespace
