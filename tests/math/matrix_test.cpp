// Tests of points and 4x4 matrices.
#include "math/matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

Matrix Filled(float v) {
    Matrix M;
    for (auto& row : M.m) {
        for (float& e : row) {
            e = v;
        }
    }
    return M;
}

Matrix Translation(float x, float y, float z) {
    Matrix M;
    const Point t{x, y, z};
    NewTranslationMatrix(&t, &M);
    return M;
}

// column-vector rotation about z by a angle whose cosine and sine are given
Matrix RotationZ(float c, float s) {
    Matrix M;
    IdentityMatrix(&M);
    M.m[0][0] = c;
    M.m[0][1] = -s;
    M.m[1][0] = s;
    M.m[1][1] = c;
    return M;
}

void ExpectNear(const Matrix& A, const Matrix& B, float tol) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(A.m[r][c], B.m[r][c], tol) << "element (" << r << ", " << c << ")";
        }
    }
}

TEST(Matrix, IdentityOverwritesEverything) {
    for (float junk : {7.0f, -1.0f, NAN}) {
        Matrix M = Filled(junk);
        IdentityMatrix(&M);
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                EXPECT_EQ(M.m[r][c], r == c ? 1.0f : 0.0f);
            }
        }
    }
}

TEST(Matrix, ScalarProductAndNorm) {
    const float a[3] = {1.0f, 2.0f, 3.0f};
    const float b[3] = {4.0f, -5.0f, 6.0f};
    EXPECT_EQ(ScalarProduct(a, b, 3), 12.0f);
    EXPECT_EQ(ScalarProduct(a, b, 0), 0.0f);
    const float v[2] = {3.0f, 4.0f};
    EXPECT_EQ(Norm(v, 2), 5.0f);
    EXPECT_EQ(Norm(v, 0), 0.0f);
    // the square root is taken in double and rounded once to float
    const float two[2] = {1.0f, 1.0f};
    EXPECT_EQ(Norm(two, 2), static_cast<float>(std::sqrt(2.0)));
}

TEST(Matrix, ScalarProductSumsInFloatInIndexOrder) {
    // (0 + 1e8) + 1 - 1e8 is 0 in float; any other order or a double sum gives 1
    const float a[3] = {1e8f, 1.0f, -1e8f};
    const float ones[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(ScalarProduct(a, ones, 3), 0.0f);
}

TEST(Matrix, MultiplyMatricesRowByColumn) {
    Matrix A, B, out;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            A.m[r][c] = static_cast<float>(r * 4 + c);
            B.m[r][c] = static_cast<float>(r == c ? 2 : 0) + (r == 0 && c == 3 ? 1.0f : 0.0f);
        }
    }
    MultiplyMatrices(&A, &B, &out);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            const float expect = 2.0f * A.m[r][c] + (c == 3 ? A.m[r][0] : 0.0f);
            EXPECT_EQ(out.m[r][c], expect);
        }
    }
}

TEST(Matrix, VectorProductsTakeColumnAndRowVectors) {
    Matrix M = Translation(1.0f, 2.0f, 3.0f);
    const Vector4 p{10.0f, 20.0f, 30.0f, 1.0f};
    Vector4 col, row;
    MultiplyMatrixVector(&M, &p, &col);
    EXPECT_EQ(col.x, 11.0f);
    EXPECT_EQ(col.y, 22.0f);
    EXPECT_EQ(col.z, 33.0f);
    EXPECT_EQ(col.w, 1.0f);
    // as a row vector, the translation column feeds w
    MultiplyVectorMatrix(&p, &M, &row);
    EXPECT_EQ(row.x, 10.0f);
    EXPECT_EQ(row.y, 20.0f);
    EXPECT_EQ(row.z, 30.0f);
    EXPECT_EQ(row.w, 10.0f + 40.0f + 90.0f + 1.0f);
}

TEST(Matrix, MultiplyMatrixVector2InPlaceMatchesDistinct) {
    Matrix M = RotationZ(0.6f, 0.8f);
    M.m[0][3] = 1.5f;
    M.m[1][3] = -2.0f;
    M.m[2][2] = 3.0f;
    const Point p{0.3f, -1.7f, 2.9f};
    Point distinct;
    MultiplyMatrixVector2(&M, &p, &distinct);
    Point inplace = p;
    MultiplyMatrixVector2(&M, &inplace, &inplace);
    EXPECT_EQ(inplace.x, distinct.x);
    EXPECT_EQ(inplace.y, distinct.y);
    EXPECT_EQ(inplace.z, distinct.z);
    EXPECT_EQ(distinct.x, ((1.5f + 0.0f * 2.9f) + -0.8f * -1.7f) + 0.6f * 0.3f);
}

TEST(Matrix, MultiplyMatrixVector2IgnoresRow3) {
    Matrix M;
    IdentityMatrix(&M);
    M.m[0][0] = 2.0f;
    M.m[1][3] = 5.0f;
    M.m[3][2] = 1.0f;
    M.m[3][3] = 0.0f;
    const Point p{1.0f, 2.0f, 4.0f};
    Point out;
    MultiplyMatrixVector2(&M, &p, &out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, 7.0f);
    EXPECT_EQ(out.z, 4.0f);
}

TEST(Matrix, MultiplyMatrixVector2StartsFromTranslation) {
    // (1e8 + -1e8) + 1 = 1; summing x first ((1 + 1e8) - 1e8) would give 0
    Matrix M;
    IdentityMatrix(&M);
    M.m[0][0] = 1.0f;
    M.m[0][2] = -1.0f;
    M.m[0][3] = 1e8f;
    const Point p{1.0f, 0.0f, 1e8f};
    Point out;
    MultiplyMatrixVector2(&M, &p, &out);
    EXPECT_EQ(out.x, 1.0f);
}

TEST(Matrix, TransposeAndParts) {
    Matrix M;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            M.m[r][c] = static_cast<float>(r * 4 + c + 1);
        }
    }
    Matrix Tr, Ri, R, T;
    TransposeMatrix(&M, &Tr);
    InverseRotationMatrix(&M, &Ri);
    RotationMatrix(&M, &R);
    TranslationMatrix(&M, &T);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_EQ(Tr.m[r][c], M.m[c][r]);
            EXPECT_EQ(Ri.m[r][c], M.m[c][r]);
            const bool cleared = c == 3 && r < 3;
            EXPECT_EQ(R.m[r][c], cleared ? 0.0f : M.m[r][c]);
            const float ident = r == c ? 1.0f : 0.0f;
            EXPECT_EQ(T.m[r][c], (c == 3 && r < 3) ? M.m[r][3] : ident);
        }
    }
}

TEST(Matrix, InverseTranslationNegatesToMinusZero) {
    Matrix M = Filled(9.0f);
    M.m[0][3] = 0.0f;
    M.m[1][3] = 0.0f;
    M.m[2][3] = 2.0f;
    Matrix T;
    InverseTranslationMatrix(&M, &T);
    EXPECT_EQ(T.m[0][3], 0.0f);
    EXPECT_TRUE(std::signbit(T.m[0][3]));
    EXPECT_TRUE(std::signbit(T.m[1][3]));
    EXPECT_EQ(T.m[2][3], -2.0f);
    EXPECT_EQ(T.m[0][0], 1.0f);
    EXPECT_EQ(T.m[3][3], 1.0f);
    EXPECT_EQ(T.m[3][2], 0.0f);
}

TEST(Matrix, InverseOfTranslationAndRotation) {
    struct Case {
        const char* name;
        Matrix M;
        Matrix expect;
    };
    const Case cases[] = {
        {"translation", Translation(1.0f, 2.0f, 3.0f), Translation(-1.0f, -2.0f, -3.0f)},
        {"rotation z 90", RotationZ(0.0f, 1.0f), RotationZ(0.0f, -1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix inv;
        InverseMatrix(&c.M, &inv);
        ExpectNear(inv, c.expect, 0.0f);
    }
}

TEST(Matrix, RigidTimesInverseIsIdentity) {
    const double a = 0.7;
    Matrix R = RotationZ(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    // add a tilt about x so the rotation is not planar
    Matrix X;
    IdentityMatrix(&X);
    const float cb = static_cast<float>(std::cos(0.4)), sb = static_cast<float>(std::sin(0.4));
    X.m[1][1] = cb;
    X.m[1][2] = -sb;
    X.m[2][1] = sb;
    X.m[2][2] = cb;
    Matrix RX, M, inv, prod, I;
    MultiplyMatrices(&R, &X, &RX);
    const Matrix T = Translation(4.0f, -3.0f, 2.5f);
    MultiplyMatrices(&T, &RX, &M);
    InverseMatrix(&M, &inv);
    MultiplyMatrices(&M, &inv, &prod);
    IdentityMatrix(&I);
    ExpectNear(prod, I, 1e-6f);
    MultiplyMatrices(&inv, &M, &prod);
    ExpectNear(prod, I, 1e-6f);
}

// Under a scale that is not uniform the cofactors keep a normal at right
// angles to the carried surface, where the matrix itself does not; the
// inverse point solves M x = p, and a singular M gives none.
TEST(Matrix, CofactorsCarryNormalsAndInvertPoints) {
    Matrix M;
    IdentityMatrix(&M);
    // a rotation of 90 degrees about z after a scale of (2, 0.5, 3), then a move
    M.m[0][0] = 0.0f;
    M.m[0][1] = -0.5f;
    M.m[1][0] = 2.0f;
    M.m[1][1] = 0.0f;
    M.m[2][2] = 3.0f;
    M.m[0][3] = 1.0f;
    M.m[1][3] = -2.0f;
    M.m[2][3] = 4.0f;
    // the plane x + y = 0 through the origin, its tangents and normal
    const Point t1 = {1.0f, -1.0f, 0.0f};
    const Point t2 = {0.0f, 0.0f, 1.0f};
    const Point n = {1.0f, 1.0f, 0.0f};
    Matrix C;
    CofactorMatrix(&M, &C);
    Point cn;
    MultiplyCofactorNormal(&C, &n, &cn);
    const Vector4 a = {t1.x, t1.y, t1.z, 0.0f};
    const Vector4 b = {t2.x, t2.y, t2.z, 0.0f};
    Vector4 ta, tb;
    MultiplyMatrixVector(&M, &a, &ta);
    MultiplyMatrixVector(&M, &b, &tb);
    EXPECT_FLOAT_EQ(ScalarProduct(&cn.x, &ta.x, 3), 0.0f);
    EXPECT_FLOAT_EQ(ScalarProduct(&cn.x, &tb.x, 3), 0.0f);
    // the matrix itself tilts the normal off the surface
    const Vector4 nv = {n.x, n.y, n.z, 0.0f};
    Vector4 mn;
    MultiplyMatrixVector(&M, &nv, &mn);
    EXPECT_FLOAT_EQ(ScalarProduct(&mn.x, &ta.x, 3), 3.75f);
    EXPECT_FLOAT_EQ(C.m[0][3], 0.0f);
    EXPECT_FLOAT_EQ(C.m[3][3], 1.0f);

    const Point x = {0.25f, -1.5f, 2.0f};
    Point p;
    MultiplyMatrixVector2(&M, &x, &p);
    Point back = {9.0f, 9.0f, 9.0f};
    ASSERT_TRUE(InverseTransformPoint(&M, &p, &back));
    EXPECT_FLOAT_EQ(back.x, x.x);
    EXPECT_FLOAT_EQ(back.y, x.y);
    EXPECT_FLOAT_EQ(back.z, x.z);

    M.m[2][2] = 0.0f;
    EXPECT_FALSE(InverseTransformPoint(&M, &p, &back));
    EXPECT_FLOAT_EQ(back.x, x.x);
}

TEST(Matrix, PointCopyAndSwaps) {
    Point p{1.0f, 2.0f, 3.0f}, q{0.0f, 0.0f, 0.0f};
    PointCopy(&q, &p);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 2.0f);
    EXPECT_EQ(q.z, 3.0f);
    PointSwapXY(&p);
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 1.0f);
    PointSwapXZ(&p);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.z, 2.0f);
    PointSwapYZ(&p);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 1.0f);
}

std::string Printed(void (*print)()) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

TEST(Matrix, PrintVector) {
    EXPECT_EQ(Printed([] {
                  const float v[3] = {1.0f, 1e-07f, -2.5f};
                  PrintVector(v, 3);
              }),
              "\n\t ( 1, 0, -2.5 )\n");
    EXPECT_EQ(Printed([] {
                  const float v[2] = {-1e-07f, -2e-06f};
                  PrintVector(v, 2);
              }),
              "\n\t ( 0, -2e-06 )\n");
    EXPECT_EQ(Printed([] {
                  const float v[1] = {0.25f};
                  PrintVector(v, 1);
              }),
              "\n\t ( 0.25 )\n");
    EXPECT_EQ(Printed([] {
                  const float v[1] = {5.0f};
                  PrintVector(v, 0);
              }),
              "");
}

TEST(Matrix, PrintMatrix) {
    EXPECT_EQ(Printed([] {
                  Matrix M;
                  IdentityMatrix(&M);
                  PrintMatrix(&M, 0);
              }),
              "\n\n");
    EXPECT_EQ(Printed([] {
                  Matrix M = Filled(7.0f);
                  M.m[0][0] = 1.0f;
                  M.m[0][1] = 3e-07f;
                  M.m[1][0] = -2.5f;
                  M.m[1][1] = 1234567.0f;
                  PrintMatrix(&M, 2);
              }),
              "\n\t(         1\t        0 )\n\t(      -2.5\t1.23457e+06 )\n\n");
    EXPECT_EQ(Printed([] {
                  Matrix M = Filled(1.0f);
                  PrintMatrix(&M, 5);
              }),
              "");
}

} // namespace

namespace {

// The same bits, or both NaNs: which of two NaN operands a sum passes on is
// the compiler's choice (it may swap the operands), here as in the renderer.
bool differ(float a, float b) {
    return !(std::isnan(a) && std::isnan(b)) &&
           std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(b);
}

// The plain operations the shortcuts stand for, in their order.
float plain_scalar(const float* a, const float* b) {
    float sum = 0.0f;
    for (int i = 0; i < 3; i++) {
        sum = sum + a[i] * b[i];
    }
    return sum;
}

// Matrices and vectors drawn from zeros, ones, infinities, NaNs (a
// signalling one too), subnormals and plain numbers: every shortcut must give
// the bits of the plain operations.
TEST(MatrixShape, ShapedTransformsGiveThePlainBits) {
    const uint32_t values[] = {0x00000000u, 0x80000000u, 0x3f800000u, 0xbf800000u, 0x7f800000u,
                               0xff800000u, 0x7fc00000u, 0x7f800001u, 0x00000003u, 0x40490fdbu,
                               0xc0000000u, 0x3e800000u, 0x7f7fffffu, 0x00800000u};
    const size_t nvalues = sizeof values / sizeof values[0];
    uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    };
    auto pick = [&] {
        // mostly zeros and ones, as transforms have them
        const uint32_t r = next() % 8;
        return std::bit_cast<float>(r < 5 ? values[r % 4] : values[next() % nvalues]);
    };
    int mismatches = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        Matrix M;
        for (auto& row : M.m) {
            for (float& e : row) {
                e = pick();
            }
        }
        const Point p = {pick(), pick(), pick()};
        const MatrixShape shape = MatrixShapeOf(&M);
        Point got;
        MultiplyMatrixVector2Shaped<true>(&M, shape, &p, &got);
        for (int i = 0; i < 3; i++) {
            const float r = ((M.m[i][3] + M.m[i][2] * p.z) + M.m[i][1] * p.y) + M.m[i][0] * p.x;
            const float g = i == 0 ? got.x : (i == 1 ? got.y : got.z);
            mismatches += differ(g, r);
        }
        MultiplyCofactorNormalShaped<true>(&M, shape, &p, &got);
        for (int i = 0; i < 3; i++) {
            const float r = (M.m[i][0] * p.x + M.m[i][1] * p.y) + M.m[i][2] * p.z;
            const float g = i == 0 ? got.x : (i == 1 ? got.y : got.z);
            mismatches += differ(g, r);
        }
        const Vector4 v = {p.x, p.y, p.z, pick()};
        Vector4 full;
        MultiplyMatrixVector(&M, &v, &full);
        const float r0 =
            (((0.0f + M.m[0][0] * v.x) + M.m[0][1] * v.y) + M.m[0][2] * v.z) + M.m[0][3] * v.w;
        mismatches += differ(full.x, r0);
        const float q[3] = {pick(), pick(), pick()};
        mismatches += differ(ScalarProduct(&p.x, q, 3), plain_scalar(&p.x, q));
        mismatches += differ(DifferenceOfProducts<true>(p.x, p.y, q[0], q[1]),
                             p.x * p.y - q[0] * q[1]);
        mismatches += differ(Difference<true>(p.z, q[2]), p.z - q[2]);
        mismatches += differ(Product<true>(p.z, q[2]), p.z * q[2]);
        mismatches += AboveZero<true>(q[1]) != (q[1] > 0.0f);
        const float t = p.x * q[0];
        mismatches += differ(matrix_detail::zero_plus(t), 0.0f + t);
        ASSERT_EQ(mismatches, 0) << "trial " << trial;
    }
}

} // namespace

// The four-lane passes take the float square root and the float quotient
// where the scalar code rounds the double ones to float: a double carries
// more than twice a float's bits, so the second rounding cannot move the
// result. Every 1021st float and the edge values (run once over all 2^32
// with a stride of 1: no mismatch).
TEST(FloatOfDouble, SquareRootAndReciprocalRoundOnce) {
    const auto same = [](float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (a != a && b != b);
    };
    const uint32_t edges[] = {0u,          0x80000000u, 1u,          0x007fffffu, 0x00800000u,
                              0x3f800000u, 0x7f7fffffu, 0x7f800000u, 0xff800000u, 0x7fc00000u,
                              0xbf800000u, 0x80000001u};
    uint64_t checked = 0;
    const auto check = [&](uint32_t bits) {
        const float x = std::bit_cast<float>(bits);
        ASSERT_TRUE(same(static_cast<float>(std::sqrt(static_cast<double>(x))), std::sqrt(x)))
            << std::hex << bits;
        ASSERT_TRUE(same(static_cast<float>(1.0 / static_cast<double>(x)), 1.0f / x))
            << std::hex << bits;
        ++checked;
    };
    for (uint32_t bits : edges) {
        check(bits);
    }
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 1021) {
        check(static_cast<uint32_t>(bits));
    }
    EXPECT_GT(checked, 4000000u);
}
