// Tracked allocation: counting and the allocation report.
#include <gtest/gtest.h>

#include <string>

#include "core/jmalloc.h"

// nmallocs is global and other tests leave blocks behind; work from a zeroed
// count and restore it afterwards.
TEST(Jmalloc, CountsBlocksAndReports) {
    const int32_t saved = nmallocs;
    nmallocs = 0;
    void* a = jmalloc(16);
    void* b = jmalloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nmallocs, 2);

    testing::internal::CaptureStdout();
    jstats();
    std::string two = testing::internal::GetCapturedStdout();

    jfree(a);
    jfree(b);
    testing::internal::CaptureStdout();
    jstats();
    std::string zero = testing::internal::GetCapturedStdout();
    const int32_t after = nmallocs;
    nmallocs = saved;

    EXPECT_EQ(two, "Memory leak : 0 bytes, n=0, count=2\n");
    EXPECT_EQ(zero, "Memory leak : 0 bytes, n=0, count=0\n");
    EXPECT_EQ(after, 0);
}
