// The image buffer: pixel words, bounds, copies, release and the file stubs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "board/regs.h"
#include "board/sim/sim.h"
#include "core/jmalloc.h"
#include "image/image.h"

namespace {

// Checks how colours become pixel words and how an image's pixel store is bounded, copied, shown
// and released. The fixture wraps a vector in an Image, so ImageSetPixel runs on plain host memory
// and the words can be read back directly. The copy test follows a store from its allocation by
// ImageCopy to jfree. The board tests start from a reset simulator, let ImageInit provide the
// store, and then compare video registers and snapshots with the image's memory.
class PixelTest : public testing::Test {
  protected:
    // The fields are width, height, pixel count, channels and store. The image only borrows the
    // vector's memory, so the vector must keep its 12 elements while a test runs.
    void SetUp() override { image = Image{4, 3, 12, 4, store.data()}; }
    uint32_t set(double r, double g, double b, uint32_t x = 1, uint32_t y = 2) {
        // With the default x = 1, y = 2 the word read back is store[2 * 4 + 1] = store[9]. It is
        // not cleared between calls, so a write that was skipped would show the previous colour.
        const double colour[3] = {r, g, b};
        ImageSetPixel(&image, x, y, colour);
        return store[y * 4 + x];
    }
    std::vector<uint32_t> store = std::vector<uint32_t>(12, 0xdeadbeef);
    Image image{};
};

TEST_F(PixelTest, ChannelsTruncateAndSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double r, g, b;
        uint32_t word;
    } cases[] = {
        {1.0, 0.5, 0.0, 0x00007FFFu},
        {0.0, 0.0, 1.0, 0x00FF0000u},
        {0.999, 0.0, 0.0, 254u}, // 254.745 truncates
        {256.0 / 255.0, 0.0, 0.0, 255u},
        {1.2, 0.0, 0.0, 255u},
        {-0.1, 0.0, 0.0, 0u},
        {0.0, -0.1, 1.2, 0x00FF0000u},
        {1e300, inf, -inf, 0x0000FFFFu},
        {nan, 1.0, 0.0, 0x0000FF00u},
    };
    // Red sits in the low byte, green in the next and blue in the third. For {1.0, 0.5, 0.0} red
    // gives 0xFF and green 0.5 * 255 = 127.5, cut to 0x7F, hence 0x00007FFF. Infinities saturate
    // like other values out of range, and a NaN channel becomes 0.
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.r, c.g, c.b), c.word) << c.r << " " << c.g << " " << c.b;
    }
}

TEST_F(PixelTest, OutsideTheImageChangesNothing) {
    const double white[3] = {1.0, 1.0, 1.0};
    // Column 4 of row 0 would be index 4, which is inside the store but belongs to row 1. A check
    // of the index alone would miss it, so x must be tested against the width.
    ImageSetPixel(&image, 4, 0, white);
    // Row 3 would start at index 12, one past the end of the store.
    ImageSetPixel(&image, 0, 3, white);
    // The cast gives 4294967295, the largest column, where index arithmetic could wrap.
    ImageSetPixel(&image, static_cast<uint32_t>(-1), 0, white);
    for (uint32_t w : store) {
        EXPECT_EQ(w, 0xdeadbeefu);
    }
    // The last valid pixel, index 2 * 4 + 3 = 11, shows that the bounds are not one too tight.
    ImageSetPixel(&image, 3, 2, white);
    EXPECT_EQ(store[11], 0x00FFFFFFu);
    ImageSetPixel(&image, 0, 0, white);
    EXPECT_EQ(store[0], 0x00FFFFFFu);
    EXPECT_EQ(store[1], 0xdeadbeefu);
}

TEST(Image, CopyIntoAnEmptyImageAllocatesAndCopies) {
    // The allocation count is taken first so that the end of the test can prove that two copies
    // and one jfree balance.
    const int32_t before = nmallocs;
    std::vector<uint32_t> px = {1, 2, 3, 4, 5, 6};
    const Image src{3, 2, 6, 3, px.data()};
    Image dst{};
    uint32_t* store = ImageCopy(&src, &dst);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store, dst.pPixelBuf);
    EXPECT_EQ(dst.width, 3u);
    EXPECT_EQ(dst.height, 2u);
    EXPECT_EQ(dst.npixels, 6u);
    EXPECT_EQ(dst.channels, 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(store[i], px[static_cast<size_t>(i)]);
    }
    // a destination with a store keeps it
    px[0] = 99;
    // dst.pPixelBuf is now set, so the second copy must write into the same store. A fresh
    // allocation would change the pointer and leave the count one too high after the single jfree.
    EXPECT_EQ(ImageCopy(&src, &dst), store);
    EXPECT_EQ(store[0], 99u);
    jfree(store);
    EXPECT_EQ(nmallocs, before);
}

TEST(Image, FreeWithoutAStoreOnlyClearsTheSizes) {
    // The sizes are deliberately nonzero although there is no store, so clearing them is visible.
    Image image{5, 6, 30, 4, nullptr};
    ImageFree(&image);
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.npixels, 0u);
    EXPECT_EQ(image.channels, 0);
    EXPECT_EQ(image.pPixelBuf, nullptr);
}

TEST(Image, TiffOperationsDoNothing) {
    uint32_t word = 7;
    Image image{1, 1, 1, 3, &word};
    EXPECT_EQ(ImageLoadTiff(&image, "x.tif"), 0);
    EXPECT_EQ(ImageSaveTiff(&image, "x.tif"), 0);
    EXPECT_EQ(word, 7u);
    EXPECT_EQ(image.width, 1u);
}

} // namespace

// The image on the simulated board's video interface.

namespace {

class ImageOnBoardTest : public testing::Test {
  protected:
    // Registers and video mode belong to the simulator, not to the fixture, so they are reset on
    // both sides of a test to keep one test's screen out of the next.
    void SetUp() override { sim::reset(); }
    void TearDown() override { sim::reset(); }
};

TEST_F(ImageOnBoardTest, InitClearsPrintsAndPointsTheVideoAtTheStore) {
    sim::bus_write32(board::VGA_CONTROL, 0x4); // a control bit that must survive
    Image image{};
    testing::internal::CaptureStdout();
    ImageInit(&image, 640, 640, 4);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(image.pPixelBuf, nullptr);
    EXPECT_EQ(image.npixels, 409600u);
    EXPECT_EQ(image.channels, 4);
    for (uint32_t i = 0; i < image.npixels; ++i) {
        ASSERT_EQ(image.pPixelBuf[i], 0u) << i;
    }
    // The whole output must match, so an extra line or a lower-case hex digit fails here before
    // the address is parsed.
    ASSERT_TRUE(
        testing::internal::RE::FullMatch(out, testing::internal::RE("pPixelBuf  : [0-9A-F]{8}\n")))
        << out;
    // The label "pPixelBuf  : " is 13 characters long, so the eight hex digits start at offset 13.
    const uint32_t printed = static_cast<uint32_t>(std::stoul(out.substr(13, 8), nullptr, 16));
    EXPECT_EQ(sim::bus_read32(board::VGA_FB_ADDR0), printed);
    EXPECT_EQ(sim::bus_read32(board::VGA_FB_ADDR1), printed);
    // Bit 0x4 was set before the init and bit 0x2 must be set after it; the mask ignores the other
    // control bits.
    EXPECT_EQ(sim::bus_read32(board::VGA_CONTROL) & 0x6u, 0x6u);
    // The printed number is a board address; translating it back must give the host pointer the
    // image holds.
    EXPECT_EQ(sim::mem_pointer(printed), image.pPixelBuf);
    ImageFree(&image);
}

TEST_F(ImageOnBoardTest, TheScreenShowsTheFrameUntilAndAfterItsRelease) {
    // The video mode has to match the image's 8 by 4 pixels for the snapshot to hold 8 * 4 = 32
    // words laid out like the store.
    sim::video_set_mode(8, 4, 60);
    Image image{};
    testing::internal::CaptureStdout();
    ImageInit(&image, 8, 4, 3);
    testing::internal::GetCapturedStdout();
    const double colour[3] = {1.0, 0.5, 0.0};
    ImageSetPixel(&image, 2, 1, colour);
    sim::Frame shown;
    ASSERT_TRUE(sim::video_snapshot(shown));
    ASSERT_EQ(shown.words.size(), 32u);
    EXPECT_EQ(shown.words[1 * 8 + 2], 0x00007FFFu);
    EXPECT_EQ(shown.words[0], 0u);

    sim::Frame released;
    int calls = 0;
    // The hook copies the frame it is handed, so the picture can still be compared once ImageFree
    // has returned.
    sim::video_set_release_hook([&](const sim::Frame& f) {
        released = f;
        ++calls;
    });
    ImageFree(&image);
    EXPECT_EQ(image.pPixelBuf, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(released.words, shown.words);
    sim::Frame after;
    // The image has no store any more, yet a new snapshot must still give the last picture.
    ASSERT_TRUE(sim::video_snapshot(after));
    EXPECT_EQ(after.words, shown.words);
}

} // namespace
