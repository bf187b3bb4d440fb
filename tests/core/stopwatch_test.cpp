// The stopwatch.
#include "core/stopwatch.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(Stopwatch, TocMeasuresSecondsFromTheSameTic) {
    double t = -1.0;
    Tic(&t);
    EXPECT_GE(t, 0.0);
    const double start = t;
    // burn some processor time so that the clock moves
    const std::clock_t until = std::clock() + CLOCKS_PER_SEC / 20;
    volatile double sink = 0.0;
    while (std::clock() < until)
        sink = sink + 1.0;
    const double a = Toc(&t);
    const double b = Toc(&t);
    EXPECT_EQ(t, start);
    EXPECT_GE(a, 0.045);
    EXPECT_LT(a, 5.0);
    EXPECT_GE(b, a);
}

} // namespace
