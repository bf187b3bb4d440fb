// Tests of the aiming transforms.
#include "math/aim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Checks camera matrices, rotations about an arbitrary axis and the angle between two vectors by
// applying them to points whose images are known. Camera matrices are applied to row vectors
// through RowTimes, while the axis rotations go through Apply, which treats the point as a column.
// The two conventions put the translation in different places, so the helpers can't be exchanged.
// Exact comparisons are used where the arithmetic has no rounding, and tolerances elsewhere.
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPiF = 3.14159265358979323846f;

// The vector stands on the left of the matrix, so row 3 of M is added in proportion to w. With w =
// 1 a point is translated.
Vector4 RowTimes(const Vector4& v, const Matrix& M) {
    Vector4 out;
    MultiplyVectorMatrix(&v, &M, &out);
    return out;
}

// Here the translation is in the last column. The offset-axis case below shows it: the point moves
// although M.m[3][0] is 0.
Point Apply(const Matrix& M, const Point& p) {
    Point out;
    MultiplyMatrixVector2(&M, &p, &out);
    return out;
}

TEST(Aim, CameraAlongZIsIdentity) {
    const Point eye{0, 0, 0}, target{0, 0, 5};
    Matrix M;
    // The view already runs along +z, so no turn is needed and the entries can be compared
    // exactly.
    AimCamera(&eye, &target, 0.0f, &M);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(M.m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
        }
    }
}

TEST(Aim, CameraTranslationGoesInTheBottomRow) {
    const Point eye{1, 2, 3}, target{1, 2, 8};
    Matrix M;
    AimCamera(&eye, &target, 0.0f, &M);
    // The view direction is (0, 0, 8 - 3), again +z, so the matrix is the identity but for the
    // negated eye position.
    const float bottom[4] = {-1, -2, -3, 1};
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(M.m[3][c], bottom[c]) << c;
    }
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(M.m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
        }
    }
}

TEST(Aim, CameraPutsTargetOnPositiveZ) {
    struct Case {
        Point eye, target;
        float roll;
    };
    // The third case looks straight along the y axis, where a camera basis built from a y up
    // direction would degenerate. The last one adds a roll, which must not move the target off the
    // z axis.
    const Case cases[] = {
        {{0, 0, 0}, {5, 0, 0}, 0.0f},
        {{1, -2, 0.5f}, {3, 4, -2}, 0.0f},
        {{0, 0, 0}, {0, 3, 0}, 0.0f},
        {{0, 0, 0}, {0, -2, 4}, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << "," << c.target.z);
        Matrix M;
        AimCamera(&c.eye, &c.target, c.roll, &M);
        const float dx = c.target.x - c.eye.x, dy = c.target.y - c.eye.y, dz = c.target.z - c.eye.z;
        // The matrix must keep lengths, so the target lands at z = len. For the last case that is
        // sqrt(4 + 16), about 4.472.
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        const Vector4 e = RowTimes(Vector4{c.eye.x, c.eye.y, c.eye.z, 1}, M);
        EXPECT_NEAR(e.x, 0.0f, 1e-5f);
        EXPECT_NEAR(e.y, 0.0f, 1e-5f);
        EXPECT_NEAR(e.z, 0.0f, 1e-5f);
        const Vector4 t = RowTimes(Vector4{c.target.x, c.target.y, c.target.z, 1}, M);
        EXPECT_NEAR(t.x, 0.0f, 1e-5f);
        EXPECT_NEAR(t.y, 0.0f, 1e-5f);
        EXPECT_NEAR(t.z, len, 1e-5f);
        // The w column must stay (0, 0, 0, 1), which makes this exact even though the coordinates
        // are rounded.
        EXPECT_EQ(t.w, 1.0f);
    }
}

TEST(Aim, CameraRollTurnsAboutTheViewAxis) {
    const Point eye{0, 0, 0}, target{0, 0, 5};
    Matrix M;
    // The roll is given in degrees, unlike the angle of BuildTransformationMatrix below, which is
    // in radians.
    AimCamera(&eye, &target, 90.0f, &M);
    // as a row vector, x goes to y under a quarter turn
    const Vector4 p = RowTimes(Vector4{1, 0, 0, 1}, M);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    // A point on the view axis must stay in place under a roll.
    const Vector4 q = RowTimes(Vector4{0, 0, 3, 1}, M);
    EXPECT_NEAR(q.z, 3.0f, 1e-6f);
}

TEST(Aim, CameraCoincidentEyeAndTargetIsTranslationOnly) {
    const Point eye{4, 5, 6};
    Matrix M;
    // The direction has length zero and can't be normalized. The expected result is no rotation,
    // only the move by minus the eye.
    AimCamera(&eye, &eye, 0.0f, &M);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(M.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
    EXPECT_EQ(M.m[3][0], -4.0f);
    EXPECT_EQ(M.m[3][1], -5.0f);
    EXPECT_EQ(M.m[3][2], -6.0f);
}

TEST(Aim, RotationAboutAnAxisThroughTwoPoints) {
    struct Case {
        const char* name;
        Point from, to;
        float angle;
        Point p, expect;
    };
    // The axis points are not always one unit apart, so the direction must be normalized. A half
    // turn about the line x = 1 takes (2, 0, 0) to (0, 0, 0). (3, 5, 7) is (1, 1, 1) + 2 * (1, 2,
    // 3), so it lies on its axis and stays. Coincident points fall back to the z direction through
    // that point: the offset (1, 0, 0) becomes (0, 1, 0), giving (1, 3, 3).
    const Case cases[] = {
        {"z axis", {0, 0, 0}, {0, 0, 1}, kHalfPi, {1, 0, 0}, {0, 1, 0}},
        {"reversed z axis", {0, 0, 0}, {0, 0, -1}, kHalfPi, {1, 0, 0}, {0, -1, 0}},
        {"offset axis", {1, 0, 0}, {1, 0, 1}, kPiF, {2, 0, 0}, {0, 0, 0}},
        {"x axis", {0, 0, 0}, {2, 0, 0}, kHalfPi, {0, 1, 0}, {0, 0, 1}},
        {"y axis", {0, 0, 0}, {0, 3, 0}, kHalfPi, {0, 0, 1}, {1, 0, 0}},
        {"point on the axis", {1, 1, 1}, {2, 3, 4}, 1.0f, {3, 5, 7}, {3, 5, 7}},
        {"coincident points", {1, 2, 3}, {1, 2, 3}, kHalfPi, {2, 2, 3}, {1, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix M;
        BuildTransformationMatrix(&c.from, &c.to, c.angle, &M);
        const Point q = Apply(M, c.p);
        EXPECT_NEAR(q.x, c.expect.x, 1e-5f);
        EXPECT_NEAR(q.y, c.expect.y, 1e-5f);
        EXPECT_NEAR(q.z, c.expect.z, 1e-5f);
        EXPECT_EQ(M.m[3][0], 0.0f);
        EXPECT_EQ(M.m[3][3], 1.0f);
    }
}

TEST(Aim, AngleBetweenVectors) {
    struct Case {
        float a[3], b[3];
        uint32_t n;
        float expect;
        const char* printed;
    };
    // The third case passes n = 2, so the 5 in b must be ignored: the cosine is -1 / sqrt(2),
    // which is 135 degrees. The return value is in radians, the printed one in degrees.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 3, kHalfPi, "Winkel = 90\n"},
        {{2, 0, 0}, {3, 0, 0}, 3, 0.0f, "Winkel = 0\n"},
        {{1, 1, 0}, {-1, 0, 5}, 2, 0.75f * kPiF, "Winkel = 135\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        // The function prints as a side effect, so the capture has to surround the call.
        testing::internal::CaptureStdout();
        const float angle = AngleBetweenVectors(c.a, c.b, c.n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_FLOAT_EQ(angle, c.expect);
    }
}

} // namespace
