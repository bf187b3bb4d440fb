// The board demo against the host demo: the board image runs the 25 frames
// on the board emulator once, the host launcher once, and the two must agree:
// the RIB echo byte for byte, the statistics line for line (time figures and
// the pixel store's address aside), and the frames pixel for pixel. The
// board's run must also give the fingerprints recorded in output_identity.h,
// and so must a run of the filled demo's image.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "board/image/emu_run.h"
#include "output_identity.h"
#include "png_readback.h"

namespace {

const std::string kImage = std::string(MICROREYES_BOARD_DIR) + "/microreyes-board.elf";
const std::string kFilledImage = std::string(MICROREYES_BOARD_DIR) + "/microreyes-board-filled.elf";
const std::string kEmu = MICROREYES_EMU;
const std::string kLauncher = MICROREYES_DEMO_LAUNCHER;
constexpr int kFrames = 25;

struct Runs {
    std::string dir;
    RunResult host;
    RunResult board;
};

Runs* g_runs = nullptr;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The board's standard output without serial port 0's carriage returns.
std::string without_cr(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// The screen's text from the emulator's standard error: without the
// emulator's own report lines (--stats), and without the carriage return the
// screen driver sends after each line feed (the screen's own line end).
std::string screen_text(const std::string& err) {
    std::string out;
    size_t at = 0;
    while (at < err.size()) {
        if (at > 0 && err[at] == '\r' && err[at - 1] == '\n') {
            ++at;
        }
        size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(at, 16, "microreyes-emu: ") != 0) {
            out.append(err, at, end - at);
        }
        at = end;
    }
    return out;
}

// Time figures and the store address differ between the two runs.
std::string masked(const std::string& line) {
    static const std::regex time_line("^(.* : )[-+.e0-9]+ s$");
    static const std::regex store_line("^(pPixelBuf  : )[0-9A-F]{8}$");
    std::string m = std::regex_replace(line, time_line, "$1<time> s");
    return std::regex_replace(m, store_line, "$1<address>");
}

class BoardDemo : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!file_exists(kEmu) || !file_exists(kImage)) {
            return;
        }
        g_runs = new Runs;
        g_runs->dir = make_temp_dir();
        const std::string& d = g_runs->dir;
        system(
            ("mkdir -p " + shell_quoted(d + "/host") + " " + shell_quoted(d + "/board")).c_str());
        g_runs->host =
            run_in(d + "/host", shell_quoted(kLauncher) + " --frames " + shell_quoted(d + "/host"));
        g_runs->board =
            run_in(d + "/board", shell_quoted(kEmu) + " " + shell_quoted(kImage) + " --frames " +
                                     shell_quoted(d + "/board") + " --stats");
    }
    static void TearDownTestSuite() {
        if (g_runs != nullptr) {
            system(("rm -rf " + shell_quoted(g_runs->dir)).c_str());
            delete g_runs;
            g_runs = nullptr;
        }
    }
    void SetUp() override {
        const std::string missing = emu_run_missing(kEmu, kImage);
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
        ASSERT_NE(g_runs, nullptr);
        ASSERT_EQ(g_runs->host.status, 0) << g_runs->host.err;
        ASSERT_EQ(g_runs->board.status, 0) << g_runs->board.err.substr(0, 2000);
    }
};

TEST_F(BoardDemo, RibEchoEqualsTheHostsByteForByte) {
    const std::string board = screen_text(g_runs->board.err);
    ASSERT_FALSE(g_runs->host.err.empty());
    EXPECT_EQ(board.size(), g_runs->host.err.size());
    EXPECT_TRUE(board == g_runs->host.err)
        << "the first difference is at byte "
        << std::mismatch(board.begin(), board.end(), g_runs->host.err.begin(),
                         g_runs->host.err.end())
                   .first -
               board.begin();
}

TEST_F(BoardDemo, StatisticsHaveTheHostsLines) {
    const std::vector<std::string> host = lines_of(g_runs->host.out);
    const std::vector<std::string> board = lines_of(without_cr(g_runs->board.out));
    ASSERT_EQ(board.size(), host.size());
    for (size_t i = 0; i < host.size(); ++i) {
        EXPECT_EQ(masked(board[i]), masked(host[i])) << "line " << i + 1;
    }
    // serial port 0 ends every line with carriage return and line feed
    const std::string& out = g_runs->board.out;
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        pairs += out[i] == '\r' && out[i + 1] == '\n' ? 1 : 0;
    }
    EXPECT_EQ(pairs, host.size());
}

TEST_F(BoardDemo, FramesMatchTheHostsPixelForPixel) {
    for (int frame = 0; frame < kFrames; ++frame) {
        char name[32];
        snprintf(name, sizeof name, "/frame-%03d.png", frame);
        const PngReadBack host = read_png_rgb(g_runs->dir + "/host" + name);
        const PngReadBack board = read_png_rgb(g_runs->dir + "/board" + name);
        ASSERT_TRUE(host.ok) << "host" << name;
        ASSERT_TRUE(board.ok) << "board" << name;
        ASSERT_EQ(board.width, host.width) << name;
        ASSERT_EQ(board.height, host.height) << name;
        size_t differing = 0;
        for (size_t p = 0; p + 2 < host.rgb.size(); p += 3) {
            if (host.rgb[p] != board.rgb[p] || host.rgb[p + 1] != board.rgb[p + 1] ||
                host.rgb[p + 2] != board.rgb[p + 2]) {
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0u) << name << ": " << differing << " pixels differ";
    }
    // no frame beyond the demo's 25
    char extra[32];
    snprintf(extra, sizeof extra, "/frame-%03d.png", kFrames);
    EXPECT_FALSE(file_exists(g_runs->dir + "/board" + extra));
}

// The fingerprints of a board run against the recorded ones: frames,
// contact sheet, the RIB echo (the screen's text) and the statistics (serial
// port 0's text without its carriage returns), times and the store address
// masked.
void expect_recorded_output(const std::string& frames_dir, const RunResult& run,
                            const output_identity::ExpectedDemo& want) {
    using namespace output_identity;
    const DemoHashes got =
        hash_demo_run(frames_dir, kDemoFrames, without_cr(run.out), screen_text(run.err));
    ASSERT_TRUE(got.frames_ok) << "a frame file is missing or unreadable";
    ASSERT_EQ(got.frames.size(), static_cast<size_t>(kDemoFrames));
    for (int i = 0; i < kDemoFrames; ++i) {
        EXPECT_EQ(got.frames[static_cast<size_t>(i)], want.frames[i]) << frame_file_name(i);
    }
    EXPECT_EQ(got.contact_sheet, want.contact_sheet) << "contact sheet";
    EXPECT_EQ(got.rib, want.rib) << "RIB echo";
    EXPECT_EQ(got.statistics, want.statistics)
        << "statistics:\n"
        << mask_statistics(without_cr(run.out)).substr(0, 400);
}

TEST_F(BoardDemo, OutputHasTheRecordedFingerprints) {
    expect_recorded_output(g_runs->dir + "/board", g_runs->board, output_identity::kDemoOutline);
}

// The filled demo's image: one run of its own.
TEST(BoardFilledDemo, OutputHasTheRecordedFingerprints) {
    const std::string missing = emu_run_missing(kEmu, kFilledImage);
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    const RunResult run = run_in(dir, shell_quoted(kEmu) + " " + shell_quoted(kFilledImage) +
                                          " --frames " + shell_quoted(dir + "/frames"));
    if (run.status == 0) {
        expect_recorded_output(dir + "/frames", run, output_identity::kDemoFilled);
    }
    system(("rm -rf " + shell_quoted(dir)).c_str());
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
}

} // namespace
