// The frame driver's picture size and projection, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "board/sim/sim.h"
#include "render/drivers.h"
#include "render/frame.h"
#include "render_fixture.h"
#include "ri.h"
#include "render/render.h"
#include "ri/engine.h"
#include "ri/gstate.h"

namespace {

using render_test::default_options;

TEST(PictureSize, HeightFollowsTheFrameAspect) {
    struct Case {
        int32_t xres, yres;
        float aspect;
        uint32_t height;
    } cases[] = {
        {640, 480, 1.0f, 640}, {640, 480, 640.0f / 480.0f, 480}, {640, 480, 2.0f, 320},
        {640, 480, 3.0f, 213}, {640, 480, 1.28f, 500},           {800, 600, 800.0f / 600.0f, 600},
        {3, 4, 2.0f, 2}, // 1.5 rounds up
    };
    for (const Case& c : cases) {
        OptionRecord opt = default_options();
        opt.xresolution = c.xres;
        opt.yresolution = c.yres;
        opt.frame_aspect = c.aspect;
        uint32_t w = 0;
        uint32_t h = 0;
        ASSERT_TRUE(Render_picture_size(&opt, &w, &h)) << c.aspect;
        EXPECT_EQ(w, static_cast<uint32_t>(c.xres));
        EXPECT_EQ(h, c.height) << c.aspect;
    }
}

TEST(PictureSize, OptionsWithoutAPictureAreRefusedWithOneLine) {
    struct Case {
        int32_t xres, yres;
        float aspect;
    } cases[] = {
        {0, 480, 1.0f},
        {640, 0, 1.0f},
        {-640, 480, 1.0f},
        {640, 480, 0.0f},
        {640, 480, -1.0f},
        {640, 480, std::numeric_limits<float>::quiet_NaN()},
        {640, 480, 1e-30f}, // a height beyond 32 bits
        {65536, 480, 640.0f / 480.0f * 1e-3f},
    };
    for (const Case& c : cases) {
        OptionRecord opt = default_options();
        opt.xresolution = c.xres;
        opt.yresolution = c.yres;
        opt.frame_aspect = c.aspect;
        uint32_t w = 0;
        uint32_t h = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Render_picture_size(&opt, &w, &h))
            << c.xres << " " << c.yres << " " << c.aspect;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Engine_Render(): ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

TEST(Projection, DefaultsGiveUnitFocalLength) {
    const OptionRecord opt = default_options();
    RenderContext ctx{};
    ASSERT_TRUE(Render_projection(&opt, &ctx));
    EXPECT_EQ(ctx.screen_width, 2.66f);
    EXPECT_EQ(ctx.screen_height, 2.0f);
    EXPECT_EQ(ctx.xscale, 1.0f / 2.66f); // f is exactly 1
    EXPECT_EQ(ctx.yscale, 0.5f);
}

TEST(Projection, OnlyTheExtentsOfTheWindowCount) {
    OptionRecord opt = default_options();
    opt.screen_left = 3.0f;
    opt.screen_right = 1.0f;
    opt.screen_bottom = 5.0f;
    opt.screen_top = 1.0f;
    opt.fov = 60.0f;
    RenderContext ctx{};
    ASSERT_TRUE(Render_projection(&opt, &ctx));
    const float f = static_cast<float>(1.0 / std::tan(60.0 * 1.5707963267948966 / 180.0));
    EXPECT_EQ(ctx.xscale, f / 2.0f);
    EXPECT_EQ(ctx.yscale, f / 4.0f);
}

TEST(Projection, EmptyScreenWindowIsRefused) {
    OptionRecord opt = default_options();
    opt.screen_left = opt.screen_right = 0.5f;
    RenderContext ctx{};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Render_projection(&opt, &ctx));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Engine_Render(): Empty screen window!\n");
    opt = default_options();
    opt.screen_top = opt.screen_bottom;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Render_projection(&opt, &ctx));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Engine_Render(): Empty screen window!\n");
}

} // namespace

// Whole frames through the Ri calls.
namespace {

std::string render_world(void (*scene)(), std::string* err = nullptr) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RiWorldBegin();
    scene();
    RiWorldEnd();
    const std::string e = testing::internal::GetCapturedStderr();
    if (err != nullptr) {
        *err = e;
    }
    return testing::internal::GetCapturedStdout();
}

class FrameTest : public testing::Test {
  protected:
    void SetUp() override {
        RiBegin("/dev/null");
        RiShadingRate(20.0f);
    }
    void TearDown() override { RiEnd(); }
};

TEST_F(FrameTest, AFrameShowsTheStoreThenTheTimeThenTheStatistics) {
    RiFormat(64, 48, 1.0f);
    const std::string out = render_world([] {
        RiTranslate(0.0f, 0.0f, 5.0f);
        RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
    });
    EXPECT_TRUE(testing::internal::RE::PartialMatch(
        out,
        testing::internal::RE("^pPixelBuf  : [0-9A-F]{8}\nScene rendering time : [-+.0-9e]+ s\n"
                              "Time statistics for sphere \\[1\\]\n")))
        << out;
}

TEST_F(FrameTest, AnEmptyWorldStillGivesAPictureAndTheTime) {
    const std::string out = render_world([] {});
    EXPECT_EQ(out.find("pPixelBuf  : "), 0u) << out;
    EXPECT_NE(out.find("Scene rendering time : "), std::string::npos) << out;
}

TEST_F(FrameTest, OptionsWithoutAPictureRenderNothing) {
    struct Case {
        void (*options)();
        const char* message;
    } cases[] = {
        {[] { RiFormat(0, 480, 1.0f); }, "Engine_Render(): Invalid resolution 0 x 480!\n"},
        {[] { RiFormat(640, -1, 1.0f); }, "Engine_Render(): Invalid resolution 640 x -1!\n"},
        {[] { RiFrameAspectRatio(0.0f); }, "Engine_Render(): Invalid frame aspect ratio 0!\n"},
        {[] { RiScreenWindow(1.0f, 1.0f, -1.0f, 1.0f); },
         "Engine_Render(): Empty screen window!\n"},
    };
    for (const Case& c : cases) {
        RiFrameBegin(1);
        testing::internal::CaptureStderr();
        RiFormat(64, 64, 1.0f); // options outlive a frame: start from a valid picture
        RiScreenWindow(-1.0f, 1.0f, -1.0f, 1.0f);
        c.options();
        testing::internal::GetCapturedStderr(); // the RIB echo is not looked at
        std::string err;
        const std::string out = render_world(
            [] {
                RiTranslate(0.0f, 0.0f, 5.0f);
                RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
            },
            &err);
        RiFrameEnd();
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(out.find("pPixelBuf"), std::string::npos) << out;
        EXPECT_EQ(out.find("Scene rendering time"), std::string::npos) << out;
        // the statistics still follow
        EXPECT_NE(out.find("Time statistics for sphere"), std::string::npos) << out;
    }
}

} // namespace

// What the screen shows at the end of a frame, outlined and filled.

namespace {

class ShownFrameTest : public FrameTest {
  protected:
    void SetUp() override {
        sim::reset();
        sim::video_set_mode(64, 64, 60);
        sim::video_set_release_hook([this](const sim::Frame& f) { shown = f; });
        FrameTest::SetUp();
        RiFormat(64, 64, 1.0f);
    }
    void TearDown() override {
        Render_set_filled(false);
        FrameTest::TearDown();
        sim::reset();
    }
    uint32_t at(uint32_t x, uint32_t y) const { return shown.words[y * 64 + x]; }
    size_t lit() const {
        size_t n = 0;
        for (uint32_t w : shown.words) {
            n += w != 0 ? 1u : 0u;
        }
        return n;
    }
    sim::Frame shown;
};

// A square facing the camera and the light beside it at z = -1; x within +-5
// and y within +-4 at depth z cover about columns 8 to 56 and rows 6 to 57 at
// z = 5.
void square(float z, float r, float g, float b) {
    RtColor colour = {r, g, b};
    RiColor(colour);
    RtPoint P[4] = {{-5, 4, z}, {5, 4, z}, {-5, -4, z}, {5, -4, z}};
    RiPatch(RI_BILINEAR, RI_P, P, RI_NULL);
}

void light_in_front() {
    RiTransformBegin();
    RiTranslate(0.0f, 0.0f, -1.0f);
    RiLightSource("pointlight", RI_NULL);
    RiTransformEnd();
}

TEST_F(ShownFrameTest, OutlinesAreDrawnStraightIntoTheImage) {
    render_world([] {
        light_in_front();
        square(5.0f, 1.0f, 0.0f, 0.0f);
    });
    ASSERT_EQ(shown.words.size(), 64u * 64u);
    EXPECT_GT(lit(), 0u);
    EXPECT_LT(lit(), 64u * 64u / 4);
    // the constant shader: the attribute colour itself
    for (uint32_t w : shown.words) {
        EXPECT_TRUE(w == 0 || w == 0x000000FFu) << std::hex << w;
    }
}

void red_near_then_blue_far() {
    light_in_front();
    square(5.0f, 1.0f, 0.0f, 0.0f);
    square(6.0f, 0.0f, 0.0f, 1.0f);
}

void blue_far_then_red_near() {
    light_in_front();
    square(6.0f, 0.0f, 0.0f, 1.0f);
    square(5.0f, 1.0f, 0.0f, 0.0f);
}

TEST_F(ShownFrameTest, FilledSquaresAreLitAndTheNearerOneWins) {
    Render_set_filled(true);
    for (void (*scene)() : {red_near_then_blue_far, blue_far_then_red_near}) {
        render_world(scene);
        ASSERT_EQ(shown.words.size(), 64u * 64u);
        EXPECT_GT(lit(), 64u * 64u / 2);
        const uint32_t centre = at(28, 28);
        EXPECT_GT(centre & 0xffu, 0u) << std::hex << centre;
        EXPECT_EQ(centre & 0xffff00u, 0u) << std::hex << centre;
    }
}

// A square turned about the view axis, so that its edges cross pixels.
void turned_square() {
    light_in_front();
    RiRotate(20.0f, 0.0f, 0.0f, 1.0f);
    square(5.0f, 1.0f, 0.0f, 0.0f);
}

// One sample through the one-pixel box, asked for or not, is the plain
// picture; 4 x 4 samples give the edges colours between the square's and the
// background's, the same picture every time.
TEST_F(ShownFrameTest, PixelSamplesSmoothTheEdgesOfFilledSurfaces) {
    Render_set_filled(true);
    render_world(turned_square);
    const std::vector<uint32_t> plain = shown.words;
    ASSERT_EQ(plain.size(), 64u * 64u);
    uint32_t brightest = 0, dimmest = 255;
    for (uint32_t w : plain) {
        if (w != 0) {
            brightest = std::max(brightest, w & 0xffu);
            dimmest = std::min(dimmest, w & 0xffu);
        }
    }
    ASSERT_GT(dimmest, brightest / 2);

    RiPixelSamples(1.0f, 1.0f);
    RiPixelFilter(RiBoxFilter, 1.0f, 1.0f);
    render_world(turned_square);
    EXPECT_EQ(shown.words, plain);

    RiPixelSamples(4.0f, 4.0f);
    render_world(turned_square);
    const std::vector<uint32_t> smooth = shown.words;
    size_t between = 0;
    for (uint32_t w : smooth) {
        between += w != 0 && (w & 0xffu) < brightest / 2 ? 1u : 0u;
    }
    EXPECT_GT(between, 40u);
    render_world(turned_square);
    EXPECT_EQ(shown.words, smooth);

    // a wider filter blurs further: more pixels reached, fewer at full colour
    RiPixelFilter(RiGaussianFilter, 3.0f, 3.0f);
    render_world(turned_square);
    size_t reached = 0, reached_smooth = 0;
    for (size_t i = 0; i < smooth.size(); ++i) {
        reached += shown.words[i] != 0 ? 1u : 0u;
        reached_smooth += smooth[i] != 0 ? 1u : 0u;
    }
    EXPECT_GT(reached, reached_smooth);
}

} // namespace

// Lights and the camera in filled frames.
namespace {

class LitFrameTest : public ShownFrameTest {
  protected:
    void SetUp() override {
        ShownFrameTest::SetUp();
        Render_set_filled(true);
        RiShadingRate(2.0f);
    }
    uint32_t red(uint32_t x, uint32_t y) const { return at(x, y) & 0xffu; }
};

void grey_sphere() {
    RtColor grey = {0.5f, 0.5f, 0.5f};
    RiColor(grey);
    RiSphere(1.0f, -1.0f, 1.0f, 360.0f, RI_NULL);
}

// A light made before the camera is placed lies at the camera's origin: at
// the eye, whichever way the camera was turned round the sphere, so all the
// sphere shows is lit and its middle most of all.
TEST_F(LitFrameTest, LightBeforeWorldBeginIsAtTheEye) {
    RiLightSource("pointlight", RI_NULL);
    RiTranslate(0.0f, 0.0f, 4.0f);
    RiRotate(120.0f, 0.0f, 1.0f, 0.0f);
    RiRotate(30.0f, 1.0f, 0.0f, 0.0f);
    render_world(grey_sphere);
    // a disc of radius 32 tan(asin(1/4)), some 8 pixels
    EXPECT_GT(lit(), 150u);
    EXPECT_LT(lit(), 250u);
    // nearly head-on: diffuse 1 of the grey's 0.5
    EXPECT_GT(red(32, 32), 100u);
    for (uint32_t d = 0; d < 6; ++d) {
        EXPECT_NE(red(32 + d, 32), 0u) << d;
        EXPECT_NE(red(32, 32 - d), 0u) << d;
    }
}

void square_lit_from_the_world() {
    RiTransformBegin();
    RiTranslate(0.0f, 0.0f, -2.0f);
    RiLightSource("pointlight", RI_NULL);
    RiTransformEnd();
    square(0.0f, 1.0f, 0.0f, 0.0f);
}

// A light made in a world block stays where the world put it and leaves with
// the world: three worlds that each make one light are lit alike, and a light
// made outside at the same place seen from the camera lights the same.
TEST_F(LitFrameTest, LightInsideTheWorldStaysThereAndLeavesWithIt) {
    RiTranslate(0.0f, 0.0f, 5.0f);
    // the light counters run on from earlier jobs
    const RtInt lights_before = pL->light_count;
    std::vector<uint32_t> first;
    for (int frame = 0; frame < 3; ++frame) {
        render_world(square_lit_from_the_world);
        EXPECT_EQ(pL->objects, nullptr) << frame;
        EXPECT_EQ(pL->light_count, lights_before) << frame;
        EXPECT_EQ(pL->total, lights_before) << frame;
        if (frame == 0) {
            first = shown.words;
            EXPECT_GT(lit(), 64u * 64u / 2);
            EXPECT_GT(red(32, 32), 200u);
        } else {
            EXPECT_EQ(shown.words, first) << frame;
        }
    }
    // camera space (0, 0, 3) is world (0, 0, -2)
    RiIdentity();
    RiTransformBegin();
    RiTranslate(0.0f, 0.0f, 3.0f);
    RiLightSource("pointlight", RI_NULL);
    RiTransformEnd();
    RiTranslate(0.0f, 0.0f, 5.0f);
    render_world([] { square(0.0f, 1.0f, 0.0f, 0.0f); });
    EXPECT_EQ(shown.words, first);
    EXPECT_EQ(pL->light_count, lights_before + 1);
}

// Seen along its axis, the sphere's pole is drawn and lit like its
// neighbourhood, one-sided or two-sided.
RtInt g_sides = 1;

TEST_F(LitFrameTest, SphereSeenAlongItsAxisHasNoHoleAtThePole) {
    RiLightSource("pointlight", RI_NULL);
    RiTranslate(0.0f, 0.0f, 2.5f);
    for (RtInt sides : {1, 2}) {
        g_sides = sides;
        render_world([] {
            RiSides(g_sides);
            grey_sphere();
        });
        for (uint32_t y = 28; y <= 36; ++y) {
            for (uint32_t x = 28; x <= 36; ++x) {
                EXPECT_GT(red(x, y), 100u) << "Sides " << sides << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
