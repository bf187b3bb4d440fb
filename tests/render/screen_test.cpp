// Screen mapping: camera space to screen positions and pixels.
#include <gtest/gtest.h>

#include "render/frame.h"
#include "render/screen.h"
#include "render_fixture.h"

namespace {

using render_test::default_options;

using render_test::RenderFixture;

TEST_F(RenderFixture, ScreenMappingWithTheDefaultOptions) {
    setup_context(640, 640);
    const OptionRecord opt = default_options();
    ASSERT_TRUE(Render_projection(&opt, &ctx));
    struct Case {
        Point p;
        double sx;
        int32_t px, py;
    } cases[] = {
        {{0, 0, 5}, 320.0, 320, 320},
        {{1, 1, 2}, 440.30075, 440, 480},
        {{-1, -1, 2}, 199.69925, 199, 160},
        {{-3, 0, 2}, -40.902256, -40, 320},
    };
    for (const Case& c : cases) {
        const float r = 1.0f / c.p.z;
        const double sx = Render_screen_x(&ctx, c.p.x, r);
        EXPECT_NEAR(sx, c.sx, 1e-4) << c.p.x;
        int32_t px = 0;
        int32_t py = 0;
        ASSERT_TRUE(Render_pixel(sx, &px));
        ASSERT_TRUE(Render_pixel(Render_screen_y(&ctx, c.p.y, r), &py));
        EXPECT_EQ(px, c.px) << c.p.x;
        EXPECT_EQ(py, c.py) << c.p.y;
    }
    // column -40 is rejected by the pixel writer
    const double white[3] = {1, 1, 1};
    ImageSetPixel(&image, static_cast<uint32_t>(-40), 320, white);
    EXPECT_EQ(lit_pixels(), 0u);
}

TEST(ScreenPixel, PositionsThatDoNotFitAreOffScreen) {
    int32_t p = 7;
    EXPECT_TRUE(Render_pixel(-0.75, &p));
    EXPECT_EQ(p, 0); // truncation toward zero
    EXPECT_TRUE(Render_pixel(2147483647.5, &p));
    EXPECT_EQ(p, 2147483647);
    EXPECT_FALSE(Render_pixel(2147483648.0, &p));
    EXPECT_FALSE(Render_pixel(-2147483649.0, &p));
    EXPECT_FALSE(Render_pixel(1.0 / 0.0, &p));
    EXPECT_FALSE(Render_pixel(0.0 / 0.0, &p));
}

} // namespace
