// Camera placement helpers: the Ri calls they issue, seen through the RIB
// echo and the graphics state.
#include <cmath>

#include "ri_job.h"

namespace {

using Camera = RiJob;

// Half the smaller side over the focal length gives the angle: 300 / 800, about 41.1 degrees.
// Taking the width instead would give 400 / 800, about 53.1, so the 800 by 600 frame tells the two
// apart.
TEST_F(Camera, FrameCamera2PerspectiveFromTheSmallerSide) {
    Begin();
    FrameCamera2(800.0f, 800.0f, 600.0f);
    // 2 atan(300 / 800) in degrees with 3.14159 for pi
    const float fov = static_cast<float>(2.0 * std::atan(300.0 / 800.0) * 180.0 / 3.14159);
    // Exact equality holds only if the helper's result rounds to the same float as this double
    // computation, shortened pi included.
    EXPECT_EQ(pG->options->fov, fov);
    EXPECT_NEAR(pG->options->fov, 41.112125f, 1e-5f);
    EXPECT_EQ(pG->options->projection, RI_PERSPECTIVE);
    EXPECT_EQ(pG->options->frame_aspect, 800.0f / 600.0f);
    EXPECT_EQ(Rib(), "Projection \"perspective\" \"fov\" [41.1121]\nFrameAspectRatio 1.33333\n");
}

TEST_F(Camera, FrameCamera2WithoutFocalLengthIsOrthographic) {
    Begin();
    // A focal length of 0 selects the orthographic branch, which passes no "fov", so the option
    // reads 90.
    FrameCamera2(0.0f, 640.0f, 480.0f);
    EXPECT_EQ(pG->options->projection, RI_ORTHOGRAPHIC);
    EXPECT_EQ(pG->options->fov, 90.0f);
    EXPECT_EQ(pG->options->frame_aspect, 640.0f / 480.0f);
    EXPECT_EQ(Rib(), "Projection \"orthographic\"\nFrameAspectRatio 1.33333\n");
}

TEST_F(Camera, FrameCameraSetsTheScreenWindow) {
    Begin();
    // Each window edge is half a side over the focal length: 4 / 2 / 2 = 1 and 3 / 2 / 2 = 0.75.
    FrameCamera(2.0f, 4.0f, 3.0f);
    EXPECT_EQ(pG->options->fov, 90.0f);
    EXPECT_EQ(pG->options->screen_left, -1.0f);
    EXPECT_EQ(pG->options->screen_right, 1.0f);
    EXPECT_EQ(pG->options->screen_bottom, -0.75f);
    EXPECT_EQ(pG->options->screen_top, 0.75f);
    // With no focal length the half sides are used undivided: 2 and 1.5.
    FrameCamera(0.0f, 4.0f, 3.0f);
    EXPECT_EQ(Rib(), "Projection \"perspective\"\nScreenWindow -1 1 -0.75 0.75\n"
                     "Projection \"orthographic\"\nScreenWindow -2 2 -1.5 1.5\n");
}

TEST_F(Camera, PlaceCameraOfTheDemo) {
    Begin();
    RiFrameBegin(0);
    RtPoint from = {0.0f, 1.0f, -4.0f};
    RtPoint dir = {0.0f, -2.0f, 10.0f};
    PlaceCamera(from, dir, 0.0f);
    // The angle is atan(2 / 10), negative because the direction points down. Translate is issued
    // last yet acts on points first, moving the eye to the origin before the turn. A roll of 0
    // issues no Rotate.
    EXPECT_EQ(Rib(), "FrameBegin 0\nIdentity\nRotate -11.3099 1 0 0\nTranslate -0 -1 4\n");
    // the eye maps to the origin and the direction onto +z
    const Matrix* m = pG->current_matrix;
    Point eye = {0.0f, 1.0f, -4.0f};
    Point out;
    MultiplyMatrixVector2(m, &eye, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    Point ahead = {0.0f, 1.0f - 2.0f, -4.0f + 10.0f};
    MultiplyMatrixVector2(m, &ahead, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    // Rotation keeps length, so the depth is that of the direction: 0 + 4 + 100 = 104 under the
    // root.
    EXPECT_NEAR(out.z, std::sqrt(104.0f), 1e-5f);
}

TEST_F(Camera, PlaceCameraWithRoll) {
    Begin();
    RtPoint from = {1.0f, 2.0f, 3.0f};
    RtPoint dir = {0.0f, 0.0f, 1.0f};
    // The direction is already +z, so the negated roll is the only rotation.
    PlaceCamera(from, dir, 30.0f);
    EXPECT_EQ(Rib(), "Identity\nRotate -30 0 0 1\nTranslate -1 -2 -3\n");
}

TEST_F(Camera, AimZRotations) {
    struct Case {
        RtPoint dir;
        const char* rib;
    };
    // Straight down expects an extra half turn about y that straight up does not.
    const Case cases[] = {
        {{1.0f, 0.0f, 1.0f}, "Rotate -45 0 1 0\n"},
        {{-1.0f, 0.0f, 1.0f}, "Rotate 45 0 1 0\n"},
        {{0.0f, 0.0f, 0.0f}, ""},
        {{0.0f, 0.0f, 5.0f}, ""},
        {{0.0f, -1.0f, 0.0f}, "Rotate -90 1 0 0\nRotate 180 0 1 0\n"},
        {{0.0f, 1.0f, 0.0f}, "Rotate 90 1 0 0\n"},
        {{0.0f, 0.0f, -1.0f}, "Rotate 180 0 1 0\n"},
        // the length of the x-z projection stays in double: acos(1 / sqrt(1.0001f))
        // in degrees; rounded to float first it would give 0.572652
        {{0.01f, 0.0f, 1.0f}, "Rotate -0.572986 0 1 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rib);
        Begin();
        // The case is const, so AimZ gets a writable copy.
        RtPoint d = {c.dir[0], c.dir[1], c.dir[2]};
        AimZ(d);
        EXPECT_EQ(Rib(), c.rib);
        Reset();
    }
}

} // namespace
