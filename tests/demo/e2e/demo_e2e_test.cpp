// End-to-end run of the demo launcher: it is started once in a temporary
// folder with --frames, and its statistics (standard output), its RIB echo
// (error stream) and its PNG frames are checked against what the scene,
// the renderer and the RIB writer are defined to produce.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../../png_readback.h"
#include "../../program_run.h"

#ifndef MICROREYES_DEMO_LAUNCHER
#error "MICROREYES_DEMO_LAUNCHER must name the launcher program"
#endif

namespace {

namespace fs = std::filesystem;

// Starts the launcher as a separate program and judges it by what it leaves behind. The DemoRun
// environment runs it once before the first test and keeps the folder, the exit status and both
// streams, split into lines, in static members that the tests read. The text tests walk those
// lines with a position that moves forward, so they check order as well as content; the picture
// tests read the PNG files in the folder. The last two tests start the launcher again in the same
// folder with other options, so the folder has to last until the environment is torn down.
constexpr int kFrames = 25;

// A final newline does not add an empty line, so "a\nb\n" gives two entries and back() is the last
// line printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the launcher with `args` in `dir`.
RunResult run_launcher(const fs::path& dir, const std::string& args) {
    return run_in(dir.string(), shell_quoted(MICROREYES_DEMO_LAUNCHER) + " " + args);
}

using Png = PngReadBack;

Png read_png(const fs::path& path) {
    return read_png_rgb(path.string());
}

// Three digits with leading zeros, so frame 7 is frame-007.png.
std::string frame_png(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", n);
    return name;
}

// The one run of the demo shared by all checks.
class DemoRun : public ::testing::Environment {
  public:
    // Static, because the tests have no pointer to the environment object; filled in SetUp and
    // only read afterwards.
    static inline fs::path dir;
    static inline RunResult run;
    static inline std::vector<std::string> out, err;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "microreyes-e2e-XXXXXX").string();
        // mkdtemp replaces the six X in place, which is why the name is held in a writable string.
        // If it fails, the assertion leaves SetUp and googletest runs no test.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        run = run_launcher(dir, "--frames frames");
        out = lines_of(run.out);
        err = lines_of(run.err);
    }
    void TearDown() override {
        // Passed() covers the whole program, so one failed test is enough to keep the folder for
        // inspection.
        if (::testing::UnitTest::GetInstance()->Passed())
            fs::remove_all(dir);
        else
            std::fprintf(stderr, "demo output kept in %s\n", dir.c_str());
    }
};

// Finds `want` as a whole line at or after `from`; returns its index or -1.
long find_line(const std::vector<std::string>& lines, size_t from, const std::string& want) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == want)
            return static_cast<long>(i);
    // Callers have to rule out -1 before they turn the result into an unsigned index.
    return -1;
}

TEST(DemoE2E, LauncherSucceeds) {
    // The error stream carries the RIB of all frames, so a failure shows just its beginning.
    EXPECT_EQ(DemoRun::run.status, 0) << DemoRun::run.err.substr(0, 2000);
}

// ---- statistics on the standard output

TEST(DemoE2E, EveryFramePrintsItsStatisticsInOrder) {
    const std::vector<std::string>& out = DemoRun::out;
    const std::regex pixbuf("pPixelBuf  : [0-9A-F]{8}");
    // Accepts a negative figure and an exponent, as in " : 6.8e-05 s". The pattern starts at the
    // blank before the colon, so the callers cut the label off to match.
    const std::regex seconds(" : -?[0-9][0-9.e+-]* s");
    const char* const timing_labels[] = {"Dicing     ", "Displacing ", "Transform  ",
                                         "Shading    ", "Rendering  ", "Total      "};
    // Carried over from frame to frame: each search begins behind the lines already matched, so a
    // frame cannot be satisfied by the output of an earlier one.
    size_t pos = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // the image is made (its store's address printed) before the render time
        while (pos < out.size() && !std::regex_match(out[pos], pixbuf))
            ++pos;
        ASSERT_LT(pos, out.size()) << "no pPixelBuf line";
        while (pos < out.size() && out[pos].rfind("Scene rendering time : ", 0) != 0)
            ++pos;
        ASSERT_LT(pos, out.size()) << "no rendering time line";
        // "Scene rendering time" has 20 characters; what is left starts with the blank that the
        // pattern wants.
        EXPECT_TRUE(std::regex_match(out[pos].substr(20), seconds)) << out[pos];

        for (const char* block :
             {"Time statistics for patchmesh [1]", "Time statistics for sphere [2]"}) {
            // The surface's block is looked for first and the sphere's after it, so swapped blocks
            // within a frame do not pass unnoticed.
            const long at = find_line(out, pos, block);
            ASSERT_GE(at, 0) << block;
            pos = static_cast<size_t>(at) + 1;
            for (const char* label : timing_labels) {
                ASSERT_LT(pos, out.size());
                EXPECT_EQ(out[pos].rfind(label, 0), 0u) << block << ": " << out[pos];
                // The labels are padded to 11 characters. Cutting at 10 keeps the last blank of
                // the padding, so "Dicing     : 0 s" leaves " : 0 s".
                EXPECT_TRUE(std::regex_match(out[pos].substr(10), seconds)) << out[pos];
                ++pos;
            }
        }
        const std::vector<std::string> counters = {"Frame # " + std::to_string(frame),
                                                   "Scene contains 2 objects",
                                                   "  1 lights",
                                                   "  0 polygons",
                                                   "  0 patches",
                                                   "  1 patchmeshes",
                                                   "  1 spheres",
                                                   "  0 curves",
                                                   "  0 vertices"};
        // The counters must follow the sphere's last timing line directly. The length is checked
        // first because the loop below indexes without a test of its own.
        ASSERT_LE(pos + counters.size(), out.size());
        for (const std::string& c : counters)
            EXPECT_EQ(out[pos++], c);
    }
    // after the last frame: the allocation report and nothing else of the demo
    ASSERT_LT(pos, out.size());
    // Bytes and n must be 0, while count may be any whole number, even a negative one.
    const std::regex leak("Memory leak : 0 bytes, n=0, count=-?[0-9]+");
    EXPECT_TRUE(std::regex_match(out.back(), leak)) << out.back();
    EXPECT_EQ(find_line(out, pos, "Frame # 25"), -1);
}

// ---- RIB echo on the error stream

TEST(DemoE2E, RibHeaderPrecedesTheFirstFrame) {
    const std::vector<std::string>& err = DemoRun::err;
    const long first_frame = find_line(err, 0, "FrameBegin 0");
    // Must hold before the copy below: with -1 the end of the range would lie before its
    // beginning.
    ASSERT_GE(first_frame, 0);
    // fov = 2 atan(300 / 800) in degrees with 3.14159 for pi; aspect 800 / 600
    const char* const header[] = {"ShadingRate 20",
                                  "Format 800 600 -1",
                                  "TransformBegin",
                                  "LightSource \"distantlight\" 1",
                                  "TransformEnd",
                                  "Illuminate 1 1",
                                  "CropWindow 0 1 0 1",
                                  "Projection \"perspective\" \"fov\" [41.1121]",
                                  "FrameAspectRatio 1.33333",
                                  "Clipping 0.001 1e+38"};
    const std::vector<std::string> head(err.begin(), err.begin() + first_frame);
    // Comparing whole vectors also catches a surplus, missing or swapped line in the header.
    EXPECT_EQ(head, std::vector<std::string>(std::begin(header), std::end(header)));
}

// The 120 control points of the surface, from the profile and the circle's
// Bezier arcs: row i, column j is (r_i cx_j, r_i cy_j, h_i) in floats.
std::string expected_patch_points() {
    // Pairs of radius and height, ten rows of the mesh; together with the twelve circle points
    // they give the 12 by 10 of the PatchMesh line.
    const float profile[10][2] = {
        {0, 1.5f},        {0.0703f, 1.5f}, {0.1273f, 1.4293f}, {0.1273f, 1.3727f}, {0.1273f, 1.23f},
        {0.0899f, 1.16f}, {0.0899f, 1.0f}, {0.0899f, 0.75f},   {0.41f, 0.678f},    {0.125f, 0}};
    const float k = 0.5522847f;
    const float circle[12][2] = {{1, 0},  {1, k},   {k, 1},   {0, 1},  {-k, 1}, {-1, k},
                                 {-1, 0}, {-1, -k}, {-k, -1}, {0, -1}, {k, -1}, {1, -k}};
    std::string s;
    char buf[96];
    for (const auto& p : profile)
        for (const auto& c : circle) {
            // The product is formed in float and widened afterwards, since a product in double
            // could round to other digits. Zeros keep their sign: radius 0 times -k is -0 and
            // prints as "-0", so leaving out the multiplication for the first row would change the
            // text.
            std::snprintf(buf, sizeof buf, " %g %g %g", static_cast<double>(p[0] * c[0]),
                          static_cast<double>(p[0] * c[1]), static_cast<double>(p[1]));
            s += buf;
        }
    return s;
}

TEST(DemoE2E, EveryFrameHasTheSceneRib) {
    const std::vector<std::string>& err = DemoRun::err;
    // Each point brings its own leading blank, so the list follows the bracket directly and one
    // more blank stands before the closing one.
    const std::string mesh_line =
        "PatchMesh \"bicubic\" 12 \"periodic\" 10 \"nonperiodic\" \"P\" [" +
        expected_patch_points() + " ]";
    size_t pos = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Searched from the end of the previous frame, so the frames must come in rising order.
        const long begin = find_line(err, pos, "FrameBegin " + std::to_string(frame));
        ASSERT_GE(begin, 0);
        char display[64], rotate[64];
        std::snprintf(display, sizeof display,
                      "Display \"R:\\ri%03d.tif\" \"framebuffer\" \"rgba\"", frame);
        // 14.4 degrees a frame, rounded to float, printed with six digits
        std::snprintf(rotate, sizeof rotate, "Rotate %g 0 1 0",
                      static_cast<double>(static_cast<float>(frame * 14.4)));
        // the camera at (0, 1, -4) looking down along (0, -2, 10): minus atan(2 / 10) in
        // degrees, no heading, then the eye negated (0 becomes -0)
        const std::vector<std::string> want = {"FrameBegin " + std::to_string(frame),
                                               display,
                                               "Identity",
                                               "Rotate -11.3099 1 0 0",
                                               "Translate -0 -1 4",
                                               "WorldBegin",
                                               "Surface \"matte\"",
                                               rotate,
                                               "Color [0.9 0.9 0.5]",
                                               "Rotate -90 1 0 0",
                                               "Basis \"bezier\" 3 \"bezier\" 3",
                                               mesh_line,
                                               "Color [0.6 0.8 0.2]",
                                               "TransformBegin",
                                               "Translate 0 0.5 0",
                                               "Displacement \"dented\"",
                                               "Sphere 0.5 -0.5 0.5 360",
                                               "TransformEnd",
                                               "WorldEnd",
                                               "FrameEnd"};
        size_t at = static_cast<size_t>(begin);
        // The whole list has to fit behind FrameBegin, since the loop reads err[at] unchecked. The
        // lines are compared one to one, so a surplus line inside a frame shifts and fails the
        // ones after it.
        ASSERT_LE(at + want.size(), err.size());
        for (const std::string& w : want) {
            // Only the mesh line is this long. Its first 62 characters, the head up to the bracket
            // and " 0 0 1" of the first point, are compared with a short message; the full
            // comparison then goes through EXPECT_TRUE so that a difference does not print 120
            // points twice.
            if (w.size() > 200) {
                EXPECT_EQ(err[at].rfind(w.substr(0, 62), 0), 0u) << err[at].substr(0, 80);
                EXPECT_TRUE(err[at] == w) << "patch mesh points differ";
            } else {
                EXPECT_EQ(err[at], w);
            }
            ++at;
        }
        pos = at;
    }
    // The 25 frames count from 0, so a frame 25 would be one too many.
    EXPECT_EQ(find_line(err, pos, "FrameBegin 25"), -1);
}

TEST(DemoE2E, Frame7ShowsItsOwnNameAndTurn) {
    const std::vector<std::string>& err = DemoRun::err;
    const long begin = find_line(err, 0, "FrameBegin 7");
    ASSERT_GE(begin, 0);
    const size_t b = static_cast<size_t>(begin);
    ASSERT_LT(b + 7, err.size());
    EXPECT_EQ(err[b + 1], "Display \"R:\\ri007.tif\" \"framebuffer\" \"rgba\"");
    EXPECT_EQ(err[b + 7], "Rotate 100.8 0 1 0");
    // The last frame's turn, 24 * 14.4, must come somewhere after frame 7.
    EXPECT_GE(find_line(err, b, "Rotate 345.6 0 1 0"), 0);
}

// ---- the frames as PNG files

const std::tuple<int, int, int> kBlack{0, 0, 0};
// 0.9 * 255 is 229.5 and 0.5 * 255 is 127.5; rounding to nearest instead of cutting would give 230
// and 128, and the exact comparisons below would fail.
const std::tuple<int, int, int> kSurface{229, 229, 127}; // (0.9, 0.9, 0.5) * 255, truncated
const std::tuple<int, int, int> kSphere{153, 204, 51};   // (0.6, 0.8, 0.2) * 255

TEST(DemoE2E, TwentyFiveFramesAndAContactSheet) {
    const fs::path frames = DemoRun::dir / "frames";
    std::set<std::string> names;
    // Directory order is not defined, so the names go into a set. Comparing sets also reports
    // files that should not be there.
    for (const auto& e : fs::directory_iterator(frames))
        names.insert(e.path().filename());
    std::set<std::string> want = {"contact-sheet.png"};
    for (int i = 0; i < kFrames; ++i)
        want.insert(frame_png(i));
    EXPECT_EQ(names, want);
    const Png sheet = read_png(frames / "contact-sheet.png");
    ASSERT_TRUE(sheet.ok);
    // five columns and five rows of frames shrunk four times
    EXPECT_GE(sheet.width, 5u * 200);
    // Lower bounds of 1000 by 750 pixels, which leave room for space between the pictures.
    EXPECT_GE(sheet.height, 5u * 150);
}

TEST(DemoE2E, FramesAreOutlinesInTheTwoColoursUpright) {
    const fs::path frames = DemoRun::dir / "frames";
    // Empty at first, so frame 0 differs from it without a special case; later each frame is
    // compared with the one before.
    std::vector<uint8_t> previous;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(frame_png(i));
        const Png f = read_png(frames / frame_png(i));
        ASSERT_TRUE(f.ok);
        ASSERT_EQ(f.width, 800u);
        ASSERT_EQ(f.height, 600u);
        long top[2] = {-1, -1}, bottom[2] = {-1, -1};
        size_t others = 0;
        for (uint32_t y = 0; y < f.height; ++y)
            for (uint32_t x = 0; x < f.width; ++x) {
                const auto c = f.at(x, y);
                // An exact match: a blended shade at the edge of a line would count among the
                // others and fail the frame.
                const int which = c == kSurface ? 0 : c == kSphere ? 1 : -1;
                if (which < 0) {
                    others += c != kBlack;
                    continue;
                }
                // Rows are scanned from the top of the picture down, so the first hit fixes top
                // and the last one leaves bottom. Index 0 is the surface, 1 the sphere.
                if (top[which] < 0)
                    top[which] = y;
                bottom[which] = y;
            }
        EXPECT_EQ(others, 0u) << "pixels neither black nor an outline colour";
        ASSERT_GE(top[0], 0) << "no surface outline";
        ASSERT_GE(top[1], 0) << "no sphere outline";
        // upright: the surface reaches up to height 1.5, the sphere down to -0.5
        EXPECT_LT(top[0], top[1]);
        // y grows downwards, so the larger row lies lower. An upside-down picture would fail this
        // check and the one above it.
        EXPECT_GT(bottom[1], bottom[0]);
        EXPECT_NE(f.rgb, previous) << "the scene does not turn";
        previous = f.rgb;
    }
}

TEST(DemoE2E, FilledOptionReachesTheRenderer) {
    // Writes to a folder of its own, so the outline frames of the shared run stay as they are.
    const RunResult r = run_launcher(DemoRun::dir, "--filled --frames filled");
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
    // The heading of the last frame's counters: the run got as far as frame 24.
    EXPECT_NE(r.out.find("Frame # 24\n"), std::string::npos);
    size_t frames = 0;
    for (const auto& e : fs::directory_iterator(DemoRun::dir / "filled"))
        frames += e.path().filename() != "contact-sheet.png";
    EXPECT_EQ(frames, static_cast<size_t>(kFrames));
    // shaded surfaces: colours that the outlines never use
    const Png f = read_png(DemoRun::dir / "filled" / frame_png(0));
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.width, 800u);
    size_t shaded = 0;
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x) {
            const auto c = f.at(x, y);
            shaded += c != kBlack && c != kSurface && c != kSphere;
        }
    // The outline test allows no such pixel at all, so more than 1000 of them tell filled pictures
    // from outlines even if --filled were accepted and then ignored.
    EXPECT_GT(shaded, 1000u);
}

// ---- the launcher's own options

TEST(DemoE2E, LauncherOptionErrorsExitWith2) {
    const fs::path& dir = DemoRun::dir;
    {
        const RunResult r = run_launcher(dir, "--help");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("--frames DIR"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("FrameBegin"), std::string::npos);
    }
    {
        const RunResult r = run_launcher(dir, "--bogus");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--bogus"), std::string::npos) << r.err;
        // An unknown option is refused before anything is printed on the standard output.
        EXPECT_EQ(r.out, "");
    }
    {
        // The option stands last, so its directory is missing.
        const RunResult r = run_launcher(dir, "--frames");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--frames"), std::string::npos) << r.err;
    }
    {
        // a directory below a plain file cannot be made
        std::ofstream(dir / "plain-file") << "x";
        // The temporary stream is closed at the end of its statement, so the file is there when
        // the launcher starts. The name is relative to the folder the launcher runs in.
        const RunResult r = run_launcher(dir, "--frames plain-file/sub");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("plain-file/sub"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Frame #"), std::string::npos) << "rendered anyway";
    }
}

} // namespace

// The program has its own main because the environment must be registered before the tests run.
// InitGoogleTest comes first and takes its own options out of argv. googletest owns the
// environment object and deletes it, so there is no delete here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DemoRun);
    return RUN_ALL_TESTS();
}
