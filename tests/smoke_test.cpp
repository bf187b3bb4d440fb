// Build smoke test: the public header compiles in C++ and the tree links.
#include <gtest/gtest.h>

#include "ri.h"

TEST(Build, PublicHeaderCompiles) {
    RtFloat f = 1.0f;
    EXPECT_EQ(f, 1.0f);
}
