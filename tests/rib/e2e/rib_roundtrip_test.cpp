// End-to-end runs of microreyes-render: the demo's RIB echo rendered back
// gives the demo's frames and the same echo again, and the command line's
// forms, messages and exit statuses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../png_readback.h"
#include "../../program_run.h"

#if !defined(MICROREYES_DEMO_LAUNCHER) || !defined(MICROREYES_RENDER)
#error "MICROREYES_DEMO_LAUNCHER and MICROREYES_RENDER must name the programs"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 25;

RunResult demo(const fs::path& dir, const std::string& args) {
    return run_in(dir.string(), shell_quoted(MICROREYES_DEMO_LAUNCHER) + " " + args);
}
RunResult render(const fs::path& dir, const std::string& args) {
    return run_in(dir.string(), shell_quoted(MICROREYES_RENDER) + " " + args);
}

std::string frame_png(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", n);
    return name;
}

// Pixels that differ between two pictures of the same size (-1: sizes differ
// or a picture is missing).
long differing_pixels(const fs::path& a, const fs::path& b) {
    const PngReadBack pa = read_png_rgb(a.string());
    const PngReadBack pb = read_png_rgb(b.string());
    if (!pa.ok || !pb.ok || pa.width != pb.width || pa.height != pb.height)
        return -1;
    long n = 0;
    for (size_t i = 0; i < pa.rgb.size(); i += 3)
        if (pa.rgb[i] != pb.rgb[i] || pa.rgb[i + 1] != pb.rgb[i + 1] ||
            pa.rgb[i + 2] != pb.rgb[i + 2])
            ++n;
    return n;
}

// The statistics without their timings and the image's address, which vary
// from run to run.
std::string statistics(const std::string& out) {
    std::string s = std::regex_replace(out, std::regex(" : -?[0-9][0-9.e+-]* s"), " : T s");
    s = std::regex_replace(s, std::regex("pPixelBuf  : [0-9A-F]{8}"), "pPixelBuf  : X");
    // the demo ends with its allocation report, which is not the renderer's
    return std::regex_replace(s, std::regex("Memory leak : [^\n]*\n"), "");
}

// The demo run with its echo, and the echo rendered back, in both precisions.
class RoundTrip : public ::testing::Environment {
  public:
    static inline fs::path dir;
    static inline RunResult demo_run, render_run, exact_demo_run, exact_render_run;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "microreyes-rib-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        demo_run = demo(dir, "--frames demo");
        write_file(dir / "demo.rib", demo_run.err);
        render_run = render(dir, "demo.rib --frames render --echo echo.rib");
        exact_demo_run = demo(dir, "--exact-rib --frames exact-demo");
        write_file(dir / "exact.rib", exact_demo_run.err);
        // the standard input this time, and the echo on the error stream
        exact_render_run = render(dir, "- --exact-rib --frames exact-render --echo < exact.rib");
    }
    void TearDown() override {
        if (::testing::UnitTest::GetInstance()->Passed())
            fs::remove_all(dir);
        else
            std::fprintf(stderr, "round-trip output kept in %s\n", dir.c_str());
    }
};

TEST(RibRoundTrip, RunsSucceed) {
    EXPECT_EQ(RoundTrip::demo_run.status, 0);
    EXPECT_EQ(RoundTrip::render_run.status, 0) << RoundTrip::render_run.err.substr(0, 2000);
    EXPECT_EQ(RoundTrip::render_run.err, "");
    EXPECT_EQ(RoundTrip::exact_demo_run.status, 0);
    EXPECT_EQ(RoundTrip::exact_render_run.status, 0);
}

TEST(RibRoundTrip, EchoOfTheEchoIsTheSameByteForByte) {
    const std::string demo_rib = read_file(RoundTrip::dir / "demo.rib");
    ASSERT_NE(demo_rib.find("Display \"R:\\ri000.tif\" \"framebuffer\" \"rgba\"\n"),
              std::string::npos);
    EXPECT_TRUE(demo_rib == read_file(RoundTrip::dir / "echo.rib"));
    const std::string exact_rib = read_file(RoundTrip::dir / "exact.rib");
    ASSERT_NE(exact_rib.find("FrameAspectRatio 1.33333337\n"), std::string::npos);
    EXPECT_TRUE(exact_rib == RoundTrip::exact_render_run.err);
}

TEST(RibRoundTrip, StatisticsAreTheDemos) {
    EXPECT_EQ(statistics(RoundTrip::render_run.out), statistics(RoundTrip::demo_run.out));
    EXPECT_NE(RoundTrip::render_run.out.find("Frame # 24\n"), std::string::npos);
}

// Nine digits give every float of the demo's calls back: the same pictures.
TEST(RibRoundTrip, ExactEchoGivesTheSameFramesPixelForPixel) {
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(frame_png(i));
        EXPECT_EQ(differing_pixels(RoundTrip::dir / "exact-demo" / frame_png(i),
                                   RoundTrip::dir / "exact-render" / frame_png(i)),
                  0);
    }
    EXPECT_FALSE(fs::exists(RoundTrip::dir / "exact-render" / frame_png(kFrames)));
}

// The default echo has six digits: the camera's angle, the field of view and
// the frame aspect come back rounded, which moves a few edge pixels.
TEST(RibRoundTrip, DefaultEchoGivesFramesThatDifferOnlyInAFewEdgePixels) {
    long total = 0;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(frame_png(i));
        const long n = differing_pixels(RoundTrip::dir / "demo" / frame_png(i),
                                        RoundTrip::dir / "render" / frame_png(i));
        ASSERT_GE(n, 0);
        EXPECT_LE(n, 200) << "of 800 x 600";
        total += n;
    }
    EXPECT_LE(total, 25 * 100);
}

// The README's example and its picture.
TEST(RibRender, ReadmeExampleGivesItsPicture) {
    const fs::path docs = fs::path(MICROREYES_SOURCE_DIR) / "docs";
    const std::string rib = read_file(docs / "sphere.rib");
    std::string indented;
    std::istringstream lines(rib);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        indented += "    " + line + "\n";
    EXPECT_EQ(count, 5);
    EXPECT_NE(read_file(fs::path(MICROREYES_SOURCE_DIR) / "README.md").find(indented),
              std::string::npos);
    const RunResult r =
        render(RoundTrip::dir, shell_quoted((docs / "sphere.rib").string()) + " --frames sphere");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(differing_pixels(docs / "rib-sphere.png", RoundTrip::dir / "sphere" / frame_png(0)),
              0);
}

// The README shows the quadrics' file as it is; the file reads and renders
// without a message.
TEST(RibRender, ReadmeShowsTheQuadricsFile) {
    const fs::path docs = fs::path(MICROREYES_SOURCE_DIR) / "docs";
    const std::string rib = read_file(docs / "quadrics.rib");
    std::string indented;
    std::istringstream lines(rib);
    for (std::string line; std::getline(lines, line);)
        indented += "    " + line + "\n";
    EXPECT_GT(rib.size(), 500u);
    EXPECT_NE(read_file(fs::path(MICROREYES_SOURCE_DIR) / "README.md").find(indented),
              std::string::npos);
    const RunResult r = render(RoundTrip::dir, shell_quoted((docs / "quadrics.rib").string()) +
                                                   " --filled --frames quadrics");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(RoundTrip::dir / "quadrics" / frame_png(0)));
}

// ---- the command line

TEST(RibRender, CommandLine) {
    const fs::path dir = RoundTrip::dir;
    write_file(dir / "one.rib", "ShadingRate 20 WorldBegin\nSphere 1 -1 1 360\nWorldEnd\n");
    // a sphere outside the world block goes to the Ri call, which refuses it
    // (the refusal at the request's place)
    write_file(dir / "bad.rib",
               "Sphere 1 -1 1 360\nWorldBegin\nSphere 1 -1 1e 360\nFoo 3\nWorldEnd\n");
    write_file(dir / "skip.rib", "Option \"a\" \"b\" [1]\nWorldBegin\nMatte 1\n"
                                 "Option \"c\" \"d\" [2]\nWorldEnd\n");
    struct Case {
        std::string args;
        int status;
        std::string err; // a regular expression for the whole error stream
        std::string out; // one that the standard output must contain
    };
    const Case cases[] = {
        {"", 2, "microreyes-render: no RIB file given \\(try --help\\)\n", ""},
        {"--help", 0, "", "usage: microreyes-render FILE.rib"},
        {"one.rib --bogus", 2, "microreyes-render: unknown option '--bogus' \\(try --help\\)\n",
         ""},
        {"one.rib two.rib", 2, "microreyes-render: unexpected argument 'two.rib'.*\n", ""},
        {"missing.rib", 2, "microreyes-render: cannot open missing.rib: .*\n", ""},
        {"one.rib --frames", 2, "microreyes-render: option --frames needs a directory.*\n", ""},
        // no echo unless asked for; the frame's statistics on the standard output
        {"one.rib", 0, "", "Frame # 0\nScene contains 1 objects\n"},
        {"one.rib --echo", 0, "ShadingRate 20\nWorldBegin\nSphere 1 -1 1 360\nWorldEnd\n",
         "Frame # 0"},
        {"--echo echo1.rib one.rib", 0, "", "Frame # 0"},
        {"one.rib --echo echo2.rib --filled", 0, "", "Frame # 0"},
        {"one.rib --echo=/nonexistent/dir/x.rib", 2,
         "microreyes-render: cannot write /nonexistent/dir/x.rib\n", ""},
        {"bad.rib", 1,
         "bad.rib:1:1: RiSphere\\(\\): Invalid context!\nbad.rib:3:13: malformed number\n"
         "bad.rib:4:1: unknown request Foo\n",
         "Scene contains 0 objects"},
        // failures are not reported as success
        {"one.rib --echo /dev/full", 1, "RiEnd\\(\\): Cannot write the RIB file!\n", "Frame # 0"},
        {".", 2, "microreyes-render: cannot read \\.: Is a directory\n", ""},
        {"skip.rib", 0,
         "skip.rib:1:1: warning: Option is not supported; skipped here and below\n"
         "skip.rib:3:1: warning: Matte is not supported; skipped here and below\n",
         "Scene contains 0 objects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = render(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out.substr(0, 400);
    }
    // a help text that did not arrive is no success either
    for (const char* program : {MICROREYES_RENDER, MICROREYES_DEMO_LAUNCHER}) {
        SCOPED_TRACE(program);
        const RunResult r = run_in(
            dir.string(), "sh -c " + shell_quoted(shell_quoted(program) + " --help > /dev/full"));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(": cannot write output: No space left on device\n"), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(read_file(dir / "echo2.rib"), read_file(dir / "echo1.rib"));
    EXPECT_EQ(read_file(dir / "echo1.rib"),
              "ShadingRate 20\nWorldBegin\nSphere 1 -1 1 360\nWorldEnd\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define ROUNDTRIP_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROUNDTRIP_UNDER_ASAN 1
#endif
#endif

// Under a limit of the address space below the board's memory the run is
// refused with one line, not aborted.
TEST(RibRender, AddressSpaceTooSmallForTheBoard) {
#if defined(ROUNDTRIP_UNDER_ASAN)
    GTEST_SKIP() << "the sanitizers' own reservations do not run under an address-space limit";
#else
    const fs::path dir = RoundTrip::dir;
    write_file(dir / "limit.rib", "ShadingRate 20 WorldBegin\nSphere 1 -1 1 360\nWorldEnd\n");
    const RunResult r = run_in(dir.string(), "ulimit -v 1000000 && " +
                                                 shell_quoted(MICROREYES_RENDER) + " limit.rib");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "microreyes-render: cannot reserve the board's memory (1 GB of address "
                     "space)\n");
    EXPECT_EQ(r.out, "");
#endif
}

// An interrupted run: the frames written so far are whole, the contact sheet
// shows them, the echo and the statistics hold what was done, one line says
// why it ended and the status is 128 + the signal.
TEST(RibRender, InterruptedRunKeepsWhatItFinished) {
    const fs::path dir = RoundTrip::dir / "interrupted";
    fs::create_directories(dir);
    std::string rib = "Format 800 600 1\n";
    for (int i = 0; i < 2000; ++i)
        rib += "FrameBegin " + std::to_string(i) +
               "\nShadingRate 1 WorldBegin\nTranslate 0 0 3\nSphere 1 -1 1 360\nWorldEnd\n"
               "FrameEnd\n";
    write_file(dir / "long.rib", rib);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const fs::path frames = dir / ("frames-" + std::to_string(sig));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string out = (dir / ("out-" + std::to_string(sig))).string();
            const std::string err = (dir / ("err-" + std::to_string(sig))).string();
            if (freopen(out.c_str(), "w", stdout) == nullptr ||
                freopen(err.c_str(), "w", stderr) == nullptr)
                _exit(99);
            const std::string input = (dir / "long.rib").string();
            const std::string echo = (dir / ("echo-" + std::to_string(sig))).string();
            execl(MICROREYES_RENDER, MICROREYES_RENDER, input.c_str(), "--frames", frames.c_str(),
                  "--echo", echo.c_str(), static_cast<char*>(nullptr));
            _exit(98);
        }
        // a few frames in, well before the end
        for (int i = 0; i < 2000 && !fs::exists(frames / frame_png(2)); ++i)
            usleep(10000);
        kill(pid, sig);
        int rc = 0;
        ASSERT_EQ(waitpid(pid, &rc, 0), pid);
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 128 + sig);
        const std::string err = read_file((dir / ("err-" + std::to_string(sig))).string());
        const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
        EXPECT_EQ(err, std::string("microreyes-render: interrupted by ") + name + "\n");
        int written = 0;
        for (const auto& entry : fs::directory_iterator(frames)) {
            const std::string file = entry.path().filename().string();
            EXPECT_EQ(file.find(".part"), std::string::npos) << file;
            if (file.rfind("frame-", 0) == 0) {
                ++written;
                EXPECT_TRUE(read_png_rgb(entry.path().string()).ok) << file;
            }
        }
        EXPECT_GE(written, 3);
        EXPECT_LT(written, 2000);
        const PngReadBack sheet = read_png_rgb((frames / "contact-sheet.png").string());
        ASSERT_TRUE(sheet.ok);
        // five tiles of 200 x 150 a row with their gutters
        const int rows = (written + 4) / 5;
        EXPECT_EQ(sheet.height, static_cast<uint32_t>(rows * 150 + (rows + 1) * 2));
        // the statistics of each frame written are there, to the last line
        const std::string out = read_file((dir / ("out-" + std::to_string(sig))).string());
        EXPECT_GE(std::count(out.begin(), out.end(), '#'), written - 1);
        EXPECT_EQ(out.back(), '\n');
        const std::string echo = read_file((dir / ("echo-" + std::to_string(sig))).string());
        EXPECT_NE(echo.find("FrameBegin " + std::to_string(written - 1) + "\n"), std::string::npos);
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RoundTrip);
    return RUN_ALL_TESTS();
}
