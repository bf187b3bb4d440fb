// The sample buffer made on first write: ranges that grow on either side,
// the resolve of written samples only, and the empty depth's exact compare.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/samples.h"

namespace {

constexpr uint32_t kW = 32, kH = 8;
constexpr uint32_t kUntouched = 0xabcdefu;

class SampleBufferTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SampleBuffer_init(&buf, kW, kH));
        store.assign(kW * kH, kUntouched);
        image = Image{kW, kH, kW * kH, 4, store.data()};
    }
    ~SampleBufferTest() override { SampleBuffer_free(&buf); }

    // Writes the pixel word at (x, y) with the depth.
    void put(uint32_t x, uint32_t y, uint32_t word, float depth) {
        Sample* row = SampleBuffer_span(&buf, y, x, x);
        ASSERT_NE(row, nullptr);
        row[x] = Sample{depth, word};
    }

    SampleBuffer buf{};
    std::vector<uint32_t> store;
    Image image{};
};

TEST_F(SampleBufferTest, RowsGrowOnBothSidesWithEmptySamples) {
    Sample* row = SampleBuffer_span(&buf, 3, 10, 12);
    ASSERT_NE(row, nullptr);
    row[11] = Sample{2.0f, 0xffu};
    // grown to the left and to the right, leaving a gap of new samples
    ASSERT_EQ(SampleBuffer_span(&buf, 3, 4, 5), row);
    ASSERT_EQ(SampleBuffer_span(&buf, 3, 20, 31), row);
    for (uint32_t x = 4; x <= 31; ++x) {
        const Sample* s = SampleBuffer_at(&buf, x, 3);
        ASSERT_NE(s, nullptr) << x;
        if (x == 11) {
            EXPECT_EQ(s->depth, 2.0f);
            EXPECT_EQ(s->word, 0xffu);
            continue;
        }
        EXPECT_TRUE(Sample_empty(s)) << x;
        EXPECT_EQ(s->word, 0u) << x;
    }
    // before the range, other rows and outside the buffer: nothing stored
    EXPECT_EQ(SampleBuffer_at(&buf, 3, 3), nullptr);
    EXPECT_EQ(SampleBuffer_at(&buf, 11, 2), nullptr);
    EXPECT_EQ(SampleBuffer_at(&buf, kW, 3), nullptr);
    EXPECT_EQ(SampleBuffer_at(&buf, 0, kH), nullptr);
}

TEST_F(SampleBufferTest, ResolveWritesOnlyWrittenSamples) {
    put(0, 0, 0xffu, 5.0f);
    put(kW - 1, kH - 1, 127u, 1.0f);
    // a row with initialised but unwritten samples around a written one
    SampleBuffer_span(&buf, 4, 2, 9);
    put(6, 4, 0xffu, 3.0f);
    SampleBuffer_resolve(&buf, &image);
    size_t changed = 0;
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            changed += store[y * kW + x] != kUntouched;
        }
    }
    EXPECT_EQ(changed, 3u);
    EXPECT_EQ(store[0], 0xffu);
    EXPECT_EQ(store[kW * kH - 1], 127u);
    EXPECT_EQ(store[4 * kW + 6], 0xffu);
}

// Every depth a sample can be given counts as written; only the empty value
// itself does not, exactly as a comparison of the floats decides.
TEST_F(SampleBufferTest, EmptyIsTheOneBitPatternOfTheEmptyDepth) {
    const float depths[] = {
        1.0f,
        0.0f,
        -0.0f,
        -3e38f,
        std::nextafter(SAMPLE_EMPTY_DEPTH, 0.0f),
        std::nextafter(SAMPLE_EMPTY_DEPTH, 3e38f),
        -SAMPLE_EMPTY_DEPTH,
        std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        SAMPLE_EMPTY_DEPTH,
    };
    for (float d : depths) {
        Sample s{d, 0u};
        EXPECT_EQ(Sample_empty(&s), !(d != SAMPLE_EMPTY_DEPTH)) << d;
    }
    Sample e{SAMPLE_EMPTY_DEPTH, 0u};
    EXPECT_TRUE(Sample_empty(&e));
}

} // namespace
