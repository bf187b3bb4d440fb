// Build smoke test: the public header compiles in C++, its types have the
// layout clients rely on, and its token globals hold their texts.
#include <gtest/gtest.h>

#include "ri.h"

// Checks while compiling that the public types are plain single-precision floats without padding,
// and at run time that each listed token points to its expected text. A size that does not match
// stops the build before a test can run.
static_assert(sizeof(RtFloat) == 4, "RtFloat is a single-precision float");
static_assert(sizeof(RtPoint) == 3 * sizeof(RtFloat), "RtPoint is three floats");
static_assert(sizeof(RtColor) == 3 * sizeof(RtFloat), "RtColor is three floats");
static_assert(sizeof(RtMatrix) == 16 * sizeof(RtFloat), "RtMatrix is 4 x 4 floats");
static_assert(sizeof(RtBasis) == 16 * sizeof(RtFloat), "RtBasis is 4 x 4 floats");

TEST(Build, PublicHeaderTokensHoldTheirTexts) {
    EXPECT_EQ(RI_NULL, nullptr);
    const struct {
        RtToken token;
        const char* text;
    } tokens[] = {
        {RI_FRAMEBUFFER, "framebuffer"},
        {RI_FILE, "file"},
        {RI_RGB, "rgb"},
        {RI_RGBA, "rgba"},
        {RI_RGBZ, "rgbz"},
        {RI_RGBAZ, "rgbaz"},
        {RI_A, "a"},
        {RI_Z, "z"},
        {RI_AZ, "az"},
        {RI_PERSPECTIVE, "perspective"},
        {RI_ORTHOGRAPHIC, "orthographic"},
        {RI_FOV, "fov"},
        {RI_BILINEAR, "bilinear"},
        {RI_BICUBIC, "bicubic"},
        {RI_LINEAR, "linear"},
        {RI_CUBIC, "cubic"},
        {RI_PERIODIC, "periodic"},
        {RI_NONPERIODIC, "nonperiodic"},
    };
    // A null token ends the test at once, naming the text it should have had. A wrong text is only
    // recorded, so the remaining tokens are still compared.
    for (const auto& t : tokens) {
        ASSERT_NE(t.token, nullptr) << t.text;
        EXPECT_STREQ(t.token, t.text);
    }
    EXPECT_STREQ(RI_DEFAULT_FILNAME, "ri.pic");
}
