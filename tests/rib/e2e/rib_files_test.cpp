// End-to-end runs of microreyes-render on RIB as other tools write it: scenes
// in the manner of exporter output render at their Format size with their
// colours where they belong; the input's forms (gzip, a byte-order mark,
// binary RIB, a folder, a failed read) and outputs (the echo, --display,
// --frame-range); and the echo of every scene reads back to itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#if MICROREYES_HAVE_TIFF
#include <tiffio.h>
#endif

#include "../../png_readback.h"
#include "../../program_run.h"

#if !defined(MICROREYES_RENDER)
#error "MICROREYES_RENDER must name the program"
#endif

namespace {

namespace fs = std::filesystem;

RunResult render(const fs::path& dir, const std::string& args) {
    return run_in(dir.string(), shell_quoted(MICROREYES_RENDER) + " " + args);
}

class RibFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "microreyes-ribfiles-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (!HasFailure())
            fs::remove_all(dir);
        else
            std::printf("output kept in %s\n", dir.c_str());
    }
    fs::path dir;
};

// The channel that is largest at a pixel: 0 red, 1 green, 2 blue, -1 black.
int dominant(const PngReadBack& p, uint32_t x, uint32_t y) {
    const auto [r, g, b] = p.at(x, y);
    if (r + g + b == 0)
        return -1;
    return r >= g && r >= b ? 0 : (g >= b ? 1 : 2);
}

// Pixels of each dominant channel within a rectangle.
std::vector<int> colours_in(const PngReadBack& p, uint32_t x0, uint32_t y0, uint32_t x1,
                            uint32_t y1) {
    std::vector<int> n(3, 0);
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            if (const int d = dominant(p, x, y); d >= 0)
                ++n[static_cast<size_t>(d)];
    return n;
}

const char* const kLight =
    "  LightSource \"spotlight\" 1 \"intensity\" [30] \"from\" [0 0 -6] \"to\" [0 0 0] "
    "\"coneangle\" [0.8] \"conedeltaangle\" [0.05] \"lightcolor\" [1 1 1]\n";

// Per-face colours on a mesh, a point light, Attribute and Option blocks, a
// Display file of its own.
const std::string kFaces = std::string("##RenderMan RIB-Structure 1.1\nversion 3.04\n") +
                           "Option \"searchpath\" \"shader\" [\".:&\"]\n"
                           "Display \"faces.tif\" \"file\" \"rgba\"\nFormat 320 240 1\n"
                           "PixelSamples 2 2\nProjection \"perspective\" \"fov\" [40]\n"
                           "FrameBegin 1\nTranslate 0 0 6\nWorldBegin\n"
                           "  LightSource \"pointlight\" 1 \"intensity\" [20] \"from\" [0 0 -6]\n"
                           "  AttributeBegin\n    Attribute \"identifier\" \"name\" [\"faces\"]\n"
                           "    Surface \"matte\" \"Kd\" [1]\n"
                           "    PointsPolygons [4 4] [0 1 4 3 1 2 5 4]\n"
                           "      \"P\" [-2 -1 0  0 -1 0  2 -1 0  -2 1 0  0 1 0  2 1 0]\n"
                           "      \"uniform color Cs\" [1 0 0  0 0 1]\n"
                           "  AttributeEnd\nWorldEnd\nFrameEnd\n";

// Two instances of one object in their own colours and places.
const std::string kInstances = std::string("ShadingRate 1\nFormat 320 240 1\n") +
                               "Projection \"perspective\" \"fov\" [40]\nFrameBegin 1\n"
                               "Translate 0 0 6\nWorldBegin\n" +
                               kLight +
                               "  ObjectBegin \"ball\"\n    Sphere 0.8 -0.8 0.8 360\n  ObjectEnd\n"
                               "  AttributeBegin\n    Translate -1.5 0 0\n    Color [1 0 0]\n"
                               "    ObjectInstance \"ball\"\n  AttributeEnd\n"
                               "  AttributeBegin\n    Translate 1.5 0 0\n    Color [0 0 1]\n"
                               "    ObjectInstance \"ball\"\n  AttributeEnd\nWorldEnd\nFrameEnd\n";

// An archive per object, one of them delayed.
const std::string kArchives = std::string("ShadingRate 1\nFormat 320 240 1\n") +
                              "Projection \"perspective\" \"fov\" [40]\nFrameBegin 1\n"
                              "Translate 0 0 6\nWorldBegin\n" +
                              kLight +
                              "  AttributeBegin\n    Translate -1.5 0 0\n    Color [1 0 0]\n"
                              "    ReadArchive \"parts/ball.rib\"\n  AttributeEnd\n"
                              "  AttributeBegin\n    Translate 1.5 0 0\n    Color [0 1 0]\n"
                              "    Procedural \"DelayedReadArchive\" [\"parts/ball.rib\"] "
                              "[-1 1 -1 1 -1 1]\n  AttributeEnd\nWorldEnd\nFrameEnd\n";

// A moving camera: the first sample puts the ball in the middle.
const std::string kMotion = std::string("ShadingRate 1\nFormat 160 120 1\n") +
                            "Projection \"perspective\" \"fov\" [40]\nFrameBegin 1\n"
                            "MotionBegin [0 1]\n  Translate 0 0 6\n  Translate 4 0 9\nMotionEnd\n"
                            "WorldBegin\n" +
                            kLight +
                            "  Color [0 1 0]\n  Sphere 0.8 -0.8 0.8 360\nWorldEnd\nFrameEnd\n";

TEST_F(RibFiles, ExporterScenesRenderAtTheirSizeWithTheirColours) {
    write_file(dir / "faces.rib", kFaces);
    write_file(dir / "instances.rib", kInstances);
    write_file(dir / "archives.rib", kArchives);
    write_file(dir / "parts" / "ball.rib", "Sphere 0.8 -0.8 0.8 360\n");
    write_file(dir / "motion.rib", kMotion);

    // outlines of the two faces: red on the left, blue on the right
    RunResult r = render(dir, "faces.rib --frames faces");
    EXPECT_EQ(r.status, 0) << r.err;
    PngReadBack p = read_png_rgb((dir / "faces" / "frame-000.png").string());
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 320u);
    EXPECT_EQ(p.height, 240u);
    std::vector<int> left = colours_in(p, 0, 0, 155, 240), right = colours_in(p, 165, 0, 320, 240);
    EXPECT_GT(left[0], 100);
    EXPECT_EQ(left[2], 0);
    EXPECT_GT(right[2], 100);
    EXPECT_EQ(right[0], 0);

    // filled balls: red left, blue right, black between them
    for (const char* scene : {"instances", "archives"}) {
        SCOPED_TRACE(scene);
        r = render(dir, std::string(scene) + ".rib --filled --frames " + scene);
        EXPECT_EQ(r.status, 0) << r.err;
        p = read_png_rgb((dir / scene / "frame-000.png").string());
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.width, 320u);
        EXPECT_EQ(p.height, 240u);
        EXPECT_EQ(dominant(p, 80, 120), 0);
        EXPECT_EQ(dominant(p, 240, 120), std::string(scene) == "instances" ? 2 : 1);
        EXPECT_EQ(dominant(p, 160, 120), -1);
        EXPECT_EQ(dominant(p, 5, 5), -1);
    }

    // the ball in the middle of a 160 x 120 picture
    r = render(dir, "motion.rib --filled --frames motion");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: MotionBegin"), std::string::npos) << r.err;
    p = read_png_rgb((dir / "motion" / "frame-000.png").string());
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 160u);
    EXPECT_EQ(p.height, 120u);
    EXPECT_EQ(dominant(p, 80, 60), 1);
    EXPECT_EQ(dominant(p, 150, 60), -1);
}

// A tilted square lit brighter than white, so its inside is all white: at one
// sample a pixel is black or white (and an explicit 1 x 1 box changes
// nothing); at 4 x 4 samples the pixels its edges cross turn grey, each next
// to where the one-sample picture changes, and the inside stays white.
TEST_F(RibFiles, PixelSamplesGreyTheEdges) {
    const std::string square =
        "Format 64 48 1  ShadingRate 1\nProjection \"perspective\" \"fov\" [40]\n"
        "Translate 0 0 5\nWorldBegin\n"
        "  LightSource \"distantlight\" 1 \"from\" [0 0 -5] \"to\" [0 0 0]\n"
        "  Color [1.2 1.2 1.2]  Rotate 20 0 0 1\n"
        "  Patch \"bilinear\" \"P\" [-1 1 0  1 1 0  -1 -1 0  1 -1 0]\nWorldEnd\n";
    write_file(dir / "one.rib", square);
    write_file(dir / "box.rib", "PixelSamples 1 1  PixelFilter \"box\" 1 1\n" + square);
    write_file(dir / "four.rib", "PixelSamples 4 4\n" + square);
    for (const char* scene : {"one", "box", "four"}) {
        const RunResult r = render(dir, std::string(scene) + ".rib --filled --frames " + scene);
        EXPECT_EQ(r.status, 0) << scene << ": " << r.err;
    }
    const PngReadBack one = read_png_rgb((dir / "one" / "frame-000.png").string());
    const PngReadBack box = read_png_rgb((dir / "box" / "frame-000.png").string());
    const PngReadBack four = read_png_rgb((dir / "four" / "frame-000.png").string());
    ASSERT_TRUE(one.ok && box.ok && four.ok);
    ASSERT_EQ(four.width, one.width);
    ASSERT_EQ(four.height, one.height);
    EXPECT_EQ(box.rgb, one.rgb);
    const auto grey = [](const PngReadBack& p, uint32_t x, uint32_t y) {
        const auto [r, g, b] = p.at(x, y);
        return r + g + b > 0 && r + g + b < 3 * 255;
    };
    int white = 0, greys = 0, inside_greys = 0;
    for (uint32_t y = 1; y + 1 < one.height; ++y)
        for (uint32_t x = 1; x + 1 < one.width; ++x) {
            EXPECT_FALSE(grey(one, x, y)) << x << "," << y;
            white += std::get<0>(one.at(x, y)) == 255;
            if (!grey(four, x, y))
                continue;
            ++greys;
            // an edge pixel: the one-sample picture changes beside it
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    edge = edge || one.at(x + static_cast<uint32_t>(dx),
                                          y + static_cast<uint32_t>(dy)) != one.at(x, y);
            inside_greys += !edge;
        }
    EXPECT_GT(white, 500);
    EXPECT_GT(greys, 40);
    EXPECT_EQ(inside_greys, 0);
    EXPECT_EQ(four.at(32, 24), one.at(32, 24));
    EXPECT_EQ(std::get<0>(four.at(32, 24)), 255);
}

// --display writes the file the Display request names, beside the frames.
TEST_F(RibFiles, DisplayWritesItsFile) {
#if !MICROREYES_HAVE_TIFF
    GTEST_SKIP() << "TIFF output is not built: libtiff-dev is missing";
#else
    write_file(dir / "faces.rib", kFaces);
    const RunResult r = render(dir, "faces.rib --frames faces --display");
    EXPECT_EQ(r.status, 0) << r.err;
    const PngReadBack p = read_png_rgb((dir / "faces" / "frame-000.png").string());
    ASSERT_TRUE(p.ok);
    TIFF* tif = TIFFOpen((dir / "faces" / "faces.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &th);
    std::vector<uint32_t> raster(size_t{tw} * th);
    ASSERT_EQ(TIFFReadRGBAImageOriented(tif, tw, th, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(tif);
    EXPECT_EQ(tw, 320u);
    EXPECT_EQ(th, 240u);
    // the same picture as the frame's PNG
    long differing = 0;
    for (uint32_t y = 0; y < th; ++y)
        for (uint32_t x = 0; x < tw; ++x) {
            const uint32_t v = raster[size_t{y} * tw + x];
            const auto [pr, pg, pb] = p.at(x, y);
            differing += static_cast<int>(TIFFGetR(v)) != pr ||
                         static_cast<int>(TIFFGetG(v)) != pg || static_cast<int>(TIFFGetB(v)) != pb;
        }
    EXPECT_EQ(differing, 0);
    // a PNG for a .png name, in the working folder without --frames
    write_file(dir / "png.rib",
               "Display \"shot.png\" \"file\" \"rgb\"\n" + kFaces.substr(kFaces.find("Format")));
    EXPECT_EQ(render(dir, "png.rib --display").status, 0);
    EXPECT_EQ(read_png_rgb((dir / "shot.png").string()).width, 320u);
#endif
}

// The echo of each scene, read back, gives the same echo.
TEST_F(RibFiles, TheEchoOfEverySceneReadsBack) {
    write_file(dir / "faces.rib", kFaces);
    write_file(dir / "instances.rib", kInstances);
    write_file(dir / "archives.rib", kArchives);
    write_file(dir / "parts" / "ball.rib", "Sphere 0.8 -0.8 0.8 360\n");
    write_file(dir / "motion.rib", kMotion);
    write_file(dir / "mixed.rib",
               "ShadingRate 1 FrameBegin 1 Format 64 48 1 WorldBegin Sphere 1 -1 1 360 "
               "\"varying float s\" [0 1 0 1] "
               "WorldEnd FrameEnd\nFrameBegin 2 Format 32 32 1 WorldBegin Declare \"k\" \"float\" "
               "Polygon \"P\" [0 0 0 1 0 0 0 1 0] \"k\" 1 \"constant color Cs\" [1 0 0] "
               "Curves \"linear\" [2 2] \"nonperiodic\" \"P\" [0 0 0 1 0 0 0 1 0 1 1 0] "
               "\"uniform float width\" [1 2] PointsPolygons [3] [0 1 2] \"P\" [0 0 0 1 0 0 0 1 0] "
               "\"N\" [0 0 -1 0 0 -1 0 0 -1] WorldEnd FrameEnd\n");
    for (const char* scene : {"faces", "instances", "archives", "motion", "mixed"}) {
        SCOPED_TRACE(scene);
        const std::string one = std::string(scene) + "-1.rib", two = std::string(scene) + "-2.rib";
        RunResult r = render(dir, std::string(scene) + ".rib --exact-rib --echo " + one);
        EXPECT_LE(r.status, 0) << r.err;
        r = render(dir, one + " --exact-rib --echo " + two);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir / two), read_file(dir / one));
        EXPECT_FALSE(read_file(dir / one).empty());
    }
}

TEST_F(RibFiles, InputsAndOutputs) {
    const std::string scene =
        "ShadingRate 20\nFormat 64 48 1\nWorldBegin\nSphere 1 -1 1 360\nWorldEnd\n";
    write_file(dir / "plain.rib", scene);
    write_file(dir / "bom.rib", "\xef\xbb\xbf" + scene);
    write_file(dir / "binary.rib",
               "Format 64 48 1\n\x80\x01\x02\x81\x83" + std::string(5000, '\x90'));
    fs::create_directories(dir / "folder.rib");
    ASSERT_EQ(std::system(("gzip -c " + shell_quoted((dir / "plain.rib").string()) + " > " +
                           shell_quoted((dir / "packed.rib").string()))
                              .c_str()),
              0);
    const std::string packed = read_file(dir / "packed.rib");
    write_file(dir / "cut.rib", packed.substr(0, packed.size() / 2));
    write_file(dir / "frames.rib",
               "ShadingRate 20\nFrameBegin 1 Format 64 48 1 WorldBegin Sphere 1 -1 1 360 WorldEnd "
               "FrameEnd\nFrameBegin 2 Format 32 24 1 WorldBegin Sphere 1 -1 1 360 WorldEnd "
               "FrameEnd\nFrameBegin 3 Format 48 48 1 WorldBegin Sphere 1 -1 1 360 WorldEnd "
               "FrameEnd\n");
    const std::string echo = scene;
    struct Case {
        std::string args;
        int status;
        std::string err; // a regular expression for the whole error stream
    };
    const Case cases[] = {
        {"plain.rib --echo", 0, echo},
        // by its first bytes, whatever its name
        {"packed.rib --echo", 0, echo},
        {"- --echo < packed.rib", 0, echo},
        {"bom.rib --echo", 0, echo},
        {"binary.rib", 1,
         "binary.rib:2:1: byte 0x80: binary RIB is not supported; the rest is not read\n"},
        {"folder.rib", 2, "microreyes-render: cannot read folder.rib: Is a directory\n"},
        // what was read before the failure is read as usual
        {"cut.rib", 2, "([^\n]*\n)*microreyes-render: cannot read cut.rib: Input/output error\n"},
        // the input is never written over
        {"plain.rib --echo plain.rib", 2,
         "microreyes-render: the echo file plain.rib is the input file; refused\n"},
        {"plain.rib --echo=./plain.rib", 2,
         "microreyes-render: the echo file ./plain.rib is the input file; refused\n"},
        // frames 2 and 3 only; frame 1 is read and checked
        {"frames.rib --frame-range 2-3 --echo", 0,
         "ShadingRate 20\nFrameBegin 2\nFormat 32 24 1\nWorldBegin\nSphere 1 -1 1 360\n"
         "WorldEnd\nFrameEnd\nFrameBegin 3\nFormat 48 48 1\nWorldBegin\nSphere 1 -1 1 360\n"
         "WorldEnd\nFrameEnd\n"},
        {"frames.rib --frame-range 3-2", 2, "microreyes-render: option --frame-range needs .*\n"},
        {"frames.rib --frame-range 2", 2, "microreyes-render: option --frame-range needs .*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = render(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << r.err;
    }
    EXPECT_EQ(read_file(dir / "plain.rib"), scene);

    // each frame at its own size; the contact sheet takes them all
    const RunResult r = render(dir, "frames.rib --frames sizes");
    EXPECT_EQ(r.status, 0) << r.err;
    const uint32_t widths[] = {64, 32, 48};
    for (int i = 0; i < 3; ++i) {
        const PngReadBack p =
            read_png_rgb((dir / "sizes" / ("frame-00" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(p.ok) << i;
        EXPECT_EQ(p.width, widths[i]) << i;
    }
    EXPECT_TRUE(read_png_rgb((dir / "sizes" / "contact-sheet.png").string()).ok);
}

} // namespace
