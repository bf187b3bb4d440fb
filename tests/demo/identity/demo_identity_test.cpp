// Output identity of the demo: the launcher renders the 25 frames in outline
// and in filled mode, and every frame's pixel words, the contact sheet, the
// RIB echo and the masked statistics must have the fingerprints recorded in
// output_identity.h. A single changed pixel or byte fails the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../../output_identity.h"
#include "../../program_run.h"

#ifndef MICROREYES_DEMO_LAUNCHER
#error "MICROREYES_DEMO_LAUNCHER must name the launcher program"
#endif

namespace {

namespace fs = std::filesystem;
using namespace output_identity;

// Runs the launcher once in outline and once in filled mode and compares hashes of all it produced
// with recorded ones. The suite owns one temporary folder; run_launcher gives each mode a
// subfolder and returns the process result together with the path of its frames, from which
// hash_demo_run makes the values to compare. If a value differs, as_source prints the new set in
// the form of the recorded table. The last two tests check the helpers that the comparison rests
// on: the masking of figures that change from run to run, and the hash of the pixel words.
struct LauncherRun : RunResult {
    fs::path frames;
};

LauncherRun run_launcher(const fs::path& dir, const std::string& mode_args,
                         const std::string& sub) {
    LauncherRun r;
    // Fills only the inherited part; the frames path is set separately below.
    static_cast<RunResult&>(r) = run_in(dir.string(), shell_quoted(MICROREYES_DEMO_LAUNCHER) + " " +
                                                          mode_args + " --frames " + sub);
    // The launcher gets the name relative to its working folder, while the test needs the full
    // path.
    r.frames = dir / sub;
    return r;
}

// The recorded values in the form of output_identity.h, for a deliberate change.
std::string as_source(const DemoHashes& h) {
    std::string s = "    {";
    char buf[48];
    for (size_t i = 0; i < h.frames.size(); ++i) {
        // Every third value starts a new line, and 16 digits with leading zeros keep the columns
        // even.
        std::snprintf(buf, sizeof buf, "%s0x%016" PRIx64 "ull,", i % 3 == 0 ? "\n     " : " ",
                      h.frames[i]);
        s += buf;
    }
    // The last three values carry no names in the text, so their order alone tells them apart:
    // contact sheet, RIB, statistics.
    std::snprintf(buf, sizeof buf, "},\n    0x%016" PRIx64 "ull, ", h.contact_sheet);
    s += buf;
    std::snprintf(buf, sizeof buf, "0x%016" PRIx64 "ull, ", h.rib);
    s += buf;
    std::snprintf(buf, sizeof buf, "0x%016" PRIx64 "ull,\n", h.statistics);
    s += buf;
    return s;
}

class DemoIdentity : public testing::TestWithParam<bool> {
  protected:
    // Called once for the suite, not once per mode, so both runs share the folder and
    // TearDownTestSuite removes it after the second.
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "microreyes-identity-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    static void TearDownTestSuite() {
        if (testing::UnitTest::GetInstance()->Passed())
            fs::remove_all(dir_);
        else
            std::fprintf(stderr, "demo output kept in %s\n", dir_.c_str());
    }
    static inline fs::path dir_;
};

TEST_P(DemoIdentity, OutputMatchesTheRecordedFingerprints) {
    const bool filled = GetParam();
    const LauncherRun run =
        run_launcher(dir_, filled ? "--filled" : "", filled ? "filled" : "outline");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    const DemoHashes got = hash_demo_run(run.frames.string(), kDemoFrames, run.out, run.err);
    // Stops here, because hashes of an incomplete set of frames would say nothing and must not be
    // printed as new values.
    ASSERT_TRUE(got.frames_ok) << "a frame file is missing or unreadable";
    const ExpectedDemo& want = filled ? kDemoFilled : kDemoOutline;

    // Gathered beside the EXPECT checks, which do not stop the test: all differences are reported
    // first, then the full set is printed once.
    bool same = got.contact_sheet == want.contact_sheet && got.rib == want.rib &&
                got.statistics == want.statistics;
    for (int i = 0; i < kDemoFrames; ++i) {
        EXPECT_EQ(got.frames[static_cast<size_t>(i)], want.frames[i]) << frame_file_name(i);
        same = same && got.frames[static_cast<size_t>(i)] == want.frames[i];
    }
    EXPECT_EQ(got.contact_sheet, want.contact_sheet) << "contact sheet";
    EXPECT_EQ(got.rib, want.rib) << "RIB echo";
    EXPECT_EQ(got.statistics, want.statistics) << "statistics:\n"
                                               << mask_statistics(run.out).substr(0, 400);
    if (!same)
        std::fprintf(stderr, "fingerprints of this run:\n%s", as_source(got).c_str());
}

// false becomes Outline and true Filled; googletest wants these names unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Modes, DemoIdentity, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "Filled" : "Outline");
                         });

// ---- the helper itself

TEST(OutputIdentityHelper, MasksTimesAndTheStoreAddressOnly) {
    // Covers a figure with an exponent, a last line without a newline, and "fast s", which has the
    // place and the unit of a time but no number.
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"pPixelBuf  : 60000000\n", "pPixelBuf  : ########\n"},
        {"Scene rendering time : 0.024 s\n", "Scene rendering time : # s\n"},
        {"Dicing     : 6.8e-05 s\n", "Dicing     : # s\n"},
        {"Total      : 0 s", "Total      : # s"},
        // not a time figure: kept as it is
        {"Frame # 3\n  1 lights\n", "Frame # 3\n  1 lights\n"},
        {"Memory leak : 0 bytes, n=0, count=14\n", "Memory leak : 0 bytes, n=0, count=14\n"},
        {"Label : fast s\n", "Label : fast s\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mask_statistics(c.in), c.want) << c.in;
}

TEST(OutputIdentityHelper, WordsComeBackInStoreOrderAndEveryBitCounts) {
    // a 2 x 2 PNG picture: the file's top row is the store's row 1
    PngReadBack png;
    png.ok = true;
    png.width = 2;
    png.height = 2;
    png.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<uint32_t> words = pixel_words_of(png);
    // The bottom row comes first. Its first pixel (7, 8, 9) becomes 0x090807, with red in the
    // lowest byte and blue in bits 16 to 23.
    EXPECT_EQ(words, (std::vector<uint32_t>{0x090807, 0x0c0b0a, 0x030201, 0x060504}));
    const uint64_t base = pixel_words_hash(words.data(), words.size());
    for (size_t i = 0; i < words.size(); ++i)
        for (uint32_t bit : {0u, 23u}) {
            // Bits 0 and 23 are the two ends of the colour: the lowest bit of red and the highest
            // of blue.
            std::vector<uint32_t> changed = words;
            changed[i] ^= 1u << bit;
            EXPECT_NE(pixel_words_hash(changed.data(), changed.size()), base) << i << " " << bit;
        }
    // the known FNV-1a value of the empty input and of "a"
    EXPECT_EQ(fnv1a64(std::string()), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64(std::string("a")), 0xaf63dc4c8601ec8cull);
}

} // namespace
