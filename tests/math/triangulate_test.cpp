// Ear clipping: the triangles of concave outlines and outlines with holes
// cover exactly the polygon (every sample point inside it once, none outside)
// with the outline's turning sense.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "math/triangulate.h"

namespace {

// One test polygon. xy holds x, y pairs for all loops back to back, and counts gives the number of
// points in each loop: the outline first, then the holes. The counts must add up to xy.size() / 2,
// since the helpers below find a loop by summing the counts before it.
struct Shape {
    const char* name;
    std::vector<float> xy;
    std::vector<uint32_t> counts;
};

// GoogleTest finds this overload through the argument's namespace and prints the name for a
// parameter in place of its raw bytes.
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

// Twice the signed area of the triangle o, a, b, positive when it turns counterclockwise: (0, 0),
// (4, 0), (0, 4) gives 16. One operand of each difference is widened first, so the subtraction is
// done in double.
double cross(const float* o, const float* a, const float* b) {
    return (static_cast<double>(a[0]) - o[0]) * (static_cast<double>(b[1]) - o[1]) -
           (static_cast<double>(a[1]) - o[1]) * (static_cast<double>(b[0]) - o[0]);
}

// Even-odd: inside the outline and outside every hole.
bool inside(const Shape& s, double x, double y) {
    // One flag is toggled across all loops, so a point in a hole crosses both outline and hole an
    // odd number of times and ends up false.
    bool in = false;
    uint32_t start = 0;
    for (uint32_t n : s.counts) {
        for (uint32_t i = 0; i < n; ++i) {
            const float* a = &s.xy[2 * (start + i)];
            const float* b = &s.xy[2 * (start + (i + 1) % n)];
            // Comparing with > at both ends counts a vertex lying exactly at y for only one of two
            // sides passing through it. It also skips level sides, so the division never has a
            // zero divisor.
            if ((a[1] > y) != (b[1] > y) &&
                x < a[0] + (y - a[1]) * (b[0] - a[0]) / (static_cast<double>(b[1]) - a[1]))
                in = !in;
        }
        start += n;
    }
    return in;
}

// Shoelace sum over one loop, positive for counterclockwise; loop must be below counts.size(). The
// "triangle" shape sums to 0 + 16 + 0, giving 8.
double signed_area(const Shape& s, uint32_t loop) {
    uint32_t start = 0;
    for (uint32_t l = 0; l < loop; ++l)
        start += s.counts[l];
    double area = 0.0;
    const uint32_t n = s.counts[loop];
    for (uint32_t i = 0; i < n; ++i) {
        const float* a = &s.xy[2 * (start + i)];
        const float* b = &s.xy[2 * (start + (i + 1) % n)];
        area += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
    }
    return area / 2.0;
}

// A star of 60 points round (5, 5) with a hole of 20 points near its middle.
Shape spiky_star() {
    // The outline has 120 points because tips at radius 4.9 alternate with notches at 3.0, 3
    // degrees apart. The hole's negative angle makes it turn against the outline.
    Shape s{"60-point star with a round hole", {}, {120, 20}};
    for (int i = 0; i < 120; ++i) {
        const double a = i * 3.14159265358979 / 60.0;
        const double r = i % 2 == 0 ? 4.9 : 3.0;
        s.xy.push_back(static_cast<float>(5.0 + r * std::cos(a)));
        s.xy.push_back(static_cast<float>(5.0 + r * std::sin(a)));
    }
    for (int i = 0; i < 20; ++i) {
        const double a = -i * 3.14159265358979 / 10.0;
        s.xy.push_back(static_cast<float>(5.3 + 1.5 * std::cos(a)));
        s.xy.push_back(static_cast<float>(4.8 + 1.5 * std::sin(a)));
    }
    return s;
}

// clang-format off
const Shape kShapes[] = {
    spiky_star(),
    {"triangle", {0, 0, 4, 0, 0, 4}, {3}},
    {"convex hexagon", {2, 0, 4, 1, 4, 3, 2, 4, 0, 3, 0, 1}, {6}},
    {"L", {0, 0, 4, 0, 4, 1, 1, 1, 1, 4, 0, 4}, {6}},
    {"L clockwise", {0, 0, 0, 4, 1, 4, 1, 1, 4, 1, 4, 0}, {6}},
    {"comb", {0, 0, 7, 0, 7, 4, 6, 4, 6, 1, 5, 1, 5, 4, 4, 4, 4, 1, 3, 1, 3, 4, 2, 4, 2, 1, 1, 1, 1, 4, 0, 4}, {16}},
    {"star", {3, 0, 4, 2, 6, 2, 4.5f, 3.5f, 5, 6, 3, 4.5f, 1, 6, 1.5f, 3.5f, 0, 2, 2, 2}, {10}},
    {"collinear points", {0, 0, 2, 0, 4, 0, 4, 2, 4, 4, 2, 4, 0, 4, 0, 2}, {8}},
    {"square with a hole", {0, 0, 6, 0, 6, 6, 0, 6, 2, 2, 2, 4, 4, 4, 4, 2}, {4, 4}},
    {"square with a hole turning its way", {0, 0, 6, 0, 6, 6, 0, 6, 2, 2, 4, 2, 4, 4, 2, 4}, {4, 4}},
    {"clockwise square with a hole", {0, 0, 0, 6, 6, 6, 6, 0, 2, 2, 4, 2, 4, 4, 2, 4}, {4, 4}},
    {"two holes side by side", {0, 0, 9, 0, 9, 4, 0, 4, 1, 1, 1, 3, 3, 3, 3, 1, 5, 1, 5, 3, 8, 3, 8, 1}, {4, 4, 4}},
    {"two holes one above the other", {0, 0, 4, 0, 4, 9, 0, 9, 1, 1, 1, 4, 3, 4, 3, 1, 1, 5, 1, 8, 3, 8, 3, 5}, {4, 4, 4}},
    {"concave outline, triangular hole", {0, 0, 8, 0, 8, 8, 4, 3, 0, 8, 1, 1, 3, 2, 2, 1}, {5, 3}},
    {"hole behind a notch", {0, 0, 10, 0, 10, 10, 6, 10, 6, 4, 5, 4, 5, 10, 0, 10, 1, 5, 1, 8, 3, 8, 3, 5}, {8, 4}},
};
// clang-format on

class Triangulate : public testing::TestWithParam<Shape> {};

// The area check and the sampling complement each other: an overlap could make up for a gap of
// equal area, but the samples would show both.
TEST_P(Triangulate, TrianglesCoverThePolygonOnce) {
    const Shape& s = GetParam();
    const uint32_t total = static_cast<uint32_t>(s.xy.size() / 2);
    const uint32_t nloops = static_cast<uint32_t>(s.counts.size());
    const uint32_t room = Triangulate_max_triangles(total, nloops);
    // Triangulate_loops is given no capacity, so the buffer is sized beforehand, three point
    // indices to a triangle.
    std::vector<uint32_t> tris(3u * room);
    const uint32_t made = Triangulate_loops(s.xy.data(), s.counts.data(), nloops, tris.data());
    // every point used, so the loop joined through each bridge is cut whole
    // (points on a line may leave a sliver of no area uncut)
    EXPECT_GE(made + 2u, room) << s.name;
    // This one must stop the test, as the loops below read tris up to made and would run past the
    // vector.
    ASSERT_LE(made, room);
    // Multiplying by sense makes a correctly turned triangle positive for clockwise outlines too.
    const double sense = signed_area(s, 0) > 0.0 ? 1.0 : -1.0;
    double area = 0.0;
    for (uint32_t t = 0; t < made; ++t) {
        const float* a = &s.xy[2 * tris[3 * t]];
        const float* b = &s.xy[2 * tris[3 * t + 1]];
        const float* c = &s.xy[2 * tris[3 * t + 2]];
        const double twice = cross(a, b, c);
        EXPECT_GT(twice * sense, 0.0) << s.name << " triangle " << t;
        area += std::fabs(twice) / 2.0;
    }
    // Absolute values are needed because holes may turn either way. For "square with a hole" this
    // gives 36 - 4 = 32.
    double want = std::fabs(signed_area(s, 0));
    for (uint32_t l = 1; l < nloops; ++l)
        want -= std::fabs(signed_area(s, l));
    EXPECT_NEAR(area, want, 1e-9) << s.name;
    // sample points: each inside the polygon lies in exactly one triangle
    // (counted closed once and open at most once, for points on a diagonal),
    // each outside in none
    for (double y = 0.013; y < 10.0; y += 0.129) {
        // With these offsets and steps no sample has a whole-number coordinate, which keeps
        // samples off the upright and level sides of the hand-written shapes.
        for (double x = 0.007; x < 10.0; x += 0.117) {
            uint32_t open = 0;
            uint32_t closed = 0;
            for (uint32_t t = 0; t < made; ++t) {
                const float* a = &s.xy[2 * tris[3 * t]];
                const float* b = &s.xy[2 * tris[3 * t + 1]];
                const float* c = &s.xy[2 * tris[3 * t + 2]];
                const float p[2] = {static_cast<float>(x), static_cast<float>(y)};
                const double d0 = cross(a, b, p) * sense;
                const double d1 = cross(b, c, p) * sense;
                const double d2 = cross(c, a, p) * sense;
                // A sample on a diagonal shared by two triangles has a zero in each, so open stays
                // 0 while closed becomes 2. A gap shows as closed 0, an overlap as open 2.
                open += d0 > 0.0 && d1 > 0.0 && d2 > 0.0 ? 1u : 0u;
                closed += d0 >= 0.0 && d1 >= 0.0 && d2 >= 0.0 ? 1u : 0u;
            }
            if (inside(s, x, y)) {
                ASSERT_GE(closed, 1u) << s.name << " at " << x << ", " << y;
                ASSERT_LE(open, 1u) << s.name << " at " << x << ", " << y;
            } else {
                ASSERT_EQ(open, 0u) << s.name << " at " << x << ", " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Triangulate, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& param) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so two shapes must not differ merely in punctuation.
                             std::string n = param.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Point indices run on from loop to loop: 0 to 3 are the first loop, 4 to 6 the second. A side
// counts in either direction.
TEST(TriangulateEdges, SidesAreThoseOfTheLoops) {
    const uint32_t counts[2] = {4, 3};
    EXPECT_TRUE(Triangulate_is_side(counts, 2, 0, 1));
    EXPECT_TRUE(Triangulate_is_side(counts, 2, 3, 0)); // the closing side
    EXPECT_TRUE(Triangulate_is_side(counts, 2, 0, 3));
    EXPECT_FALSE(Triangulate_is_side(counts, 2, 0, 2)); // a diagonal
    EXPECT_TRUE(Triangulate_is_side(counts, 2, 6, 4));  // the hole's closing side
    EXPECT_FALSE(Triangulate_is_side(counts, 2, 3, 4)); // a bridge between loops
}

TEST(TriangulateEdges, TooFewPointsGiveNothing) {
    const float xy[4] = {0, 0, 1, 1};
    const uint32_t counts[1] = {2};
    // The sevens are markers that reveal a write to the output when no triangle is made.
    uint32_t tris[3] = {7, 7, 7};
    EXPECT_EQ(Triangulate_loops(xy, counts, 1, tris), 0u);
    EXPECT_EQ(Triangulate_max_triangles(2, 1), 0u);
    EXPECT_EQ(tris[0], 7u);
}

} // namespace
