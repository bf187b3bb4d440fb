// The demo scene's own computations: the control points of the surface of
// revolution, the frame names and the turn per frame.
#include "demo/demo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls the demo's own computations directly, without rendering, and compares their results. The
// surface tests hand BezierSurfOR pairs of radius and height and look at the twelve points it
// writes for each pair, and at the memory it must leave alone when the count is out of range. The
// frame tests compare names and angles. Floats are compared for exact equality, so k has to be the
// very float the tested code multiplies by.
constexpr float k = 0.5522847f;

TEST(DemoBezierSurfOR, RowIsTheCircleScaledByRadiusAtHeight) {
    const float profile[1][2] = {{2.0f, 5.0f}};
    RtPoint row[12];
    BezierSurfOR(profile, 1, row);
    // the unit circle's control points, in order round from (1, 0), times 2
    const float expected[12][2] = {{2, 0},       {2, 2 * k},  {2 * k, 2},  {0, 2},
                                   {-2 * k, 2},  {-2, 2 * k}, {-2, 0},     {-2, -2 * k},
                                   {-2 * k, -2}, {0, -2},     {2 * k, -2}, {2, -2 * k}};
    for (int j = 0; j < 12; ++j) {
        EXPECT_EQ(row[j][0], expected[j][0]) << j;
        EXPECT_EQ(row[j][1], expected[j][1]) << j;
        EXPECT_EQ(row[j][2], 5.0f) << j;
    }
}

TEST(DemoBezierSurfOR, RowsFollowTheProfile) {
    RtPoint rows[3 * 12];
    const float profile[3][2] = {{1.0f, 0.25f}, {0.0f, -1.0f}, {0.5f, 3.0f}};
    BezierSurfOR(profile, 3, rows);
    EXPECT_EQ(rows[0][0], 1.0f);
    EXPECT_EQ(rows[0][2], 0.25f);
    // radius 0 collapses the row onto the axis
    for (int j = 0; j < 12; ++j) {
        EXPECT_EQ(rows[12 + j][0] * rows[12 + j][0] + rows[12 + j][1] * rows[12 + j][1], 0.0f);
        EXPECT_EQ(rows[12 + j][2], -1.0f);
    }
    // Each row takes 12 points, so 24 + 2 is row 2, column 2: the circle point (k, 1) times radius
    // 0.5.
    EXPECT_EQ(rows[24 + 2][0], 0.5f * k);
    EXPECT_EQ(rows[24 + 2][1], 0.5f);
    EXPECT_EQ(rows[24 + 2][2], 3.0f);
}

TEST(DemoBezierSurfOR, NoRowsForEmptyOrNegativeProfile) {
    const float profile[1][2] = {{2.0f, 5.0f}};
    RtPoint row[12];
    // 7 is a marker: any point written for a count of 0 or -3 would replace it.
    for (RtPoint& p : row)
        p[0] = p[1] = p[2] = 7.0f;
    BezierSurfOR(profile, 0, row);
    BezierSurfOR(profile, -3, row);
    for (const RtPoint& p : row)
        EXPECT_EQ(p[0], 7.0f);
}

TEST(DemoBezierSurfOR, LongProfileIsCutToTheMeshAndSaysSo) {
    // The input really holds the five surplus rows, and the output has one row of -9 markers
    // behind the mesh.
    std::vector<float> profile(2 * (DEMO_MESH_ROWS + 5), 1.0f);
    std::vector<float> out(3 * 12 * (DEMO_MESH_ROWS + 1), -9.0f);
    testing::internal::CaptureStderr();
    BezierSurfOR(reinterpret_cast<const float(*)[2]>(profile.data()), DEMO_MESH_ROWS + 5,
                 reinterpret_cast<RtPoint*>(out.data()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("BezierSurfOR()"), std::string::npos) << err;
    // the last row inside the mesh is filled, the row after it is untouched
    EXPECT_EQ(out[3 * 12 * (DEMO_MESH_ROWS - 1) + 2], 1.0f);
    for (size_t i = 3 * 12 * DEMO_MESH_ROWS; i < out.size(); ++i)
        ASSERT_EQ(out[i], -9.0f) << i;
}

TEST(DemoFrames, DisplayNamesHaveOneBackslashAndThreeDigits) {
    char name[32];
    Demo_frame_name(7, name, sizeof name);
    EXPECT_STREQ(name, "R:\\ri007.tif");
    Demo_frame_name(24, name, sizeof name);
    EXPECT_STREQ(name, "R:\\ri024.tif");
    EXPECT_EQ(std::string(name).size(), 12u);
}

TEST(DemoFrames, TurnIs14Point4DegreesPerFrame) {
    EXPECT_EQ(Demo_frame_angle(0), 0.0f);
    // The angle must be rounded to float once, at the end: for frame 7, 7 * 14.4f in float lands
    // one step below 100.8f.
    EXPECT_EQ(Demo_frame_angle(1), 14.4f);
    EXPECT_EQ(Demo_frame_angle(7), 100.8f);
    EXPECT_EQ(Demo_frame_angle(24), 345.6f);
}

} // namespace
