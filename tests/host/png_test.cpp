// PNG output: files read back through libpng, the screen's orientation and
// channel order, and the contact sheet's layout and box filter.
#include "host/png.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../png_readback.h"

namespace {

namespace fs = std::filesystem;

class PngTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "microreyes-png-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

sim::RgbImage solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    sim::RgbImage img;
    img.width = w;
    img.height = h;
    for (uint32_t i = 0; i < w * h; ++i)
        img.rgb.insert(img.rgb.end(), {r, g, b});
    return img;
}

TEST_F(PngTest, WrittenFileReadsBackWithSizeAndPixels) {
    // 3 x 2: top row red, green, blue; bottom row white, black, (1, 2, 3)
    const std::vector<uint8_t> rgb = {255, 0,   0,   0, 255, 0, 0, 0, 255,
                                      255, 255, 255, 0, 0,   0, 1, 2, 3};
    ASSERT_TRUE(sim::write_png(path("a.png"), 3, 2, rgb.data()));
    const PngReadBack r = read_png_rgb(path("a.png"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, 3u);
    EXPECT_EQ(r.height, 2u);
    EXPECT_EQ(r.rgb, rgb);
}

TEST_F(PngTest, FailsOnUnwritablePathOrEmptyPicture) {
    const uint8_t px[3] = {1, 2, 3};
    EXPECT_FALSE(sim::write_png(path("missing-dir/a.png"), 1, 1, px));
    EXPECT_FALSE(sim::write_png(path("zero.png"), 0, 1, px));
    EXPECT_FALSE(fs::exists(path("zero.png")));
    sim::RgbImage short_buffer;
    short_buffer.width = 2;
    short_buffer.height = 2;
    short_buffer.rgb.assign(3, 0);
    EXPECT_FALSE(sim::write_png(path("short.png"), short_buffer));
}

// A picture libpng refuses (wider than it accepts) fails without a crash and
// leaves no file behind; a large frame-like picture still reads back exactly.
TEST_F(PngTest, RefusedPictureLeavesNoFileAndLargeOnesRoundTrip) {
    const std::vector<uint8_t> wide(3u * 2000000u, 7);
    EXPECT_FALSE(sim::write_png(path("wide.png"), 2000000, 1, wide.data()));
    EXPECT_FALSE(fs::exists(path("wide.png")));

    std::vector<uint8_t> frame(3u * 800u * 600u, 0);
    for (size_t i = 0; i < frame.size(); i += 7919)
        frame[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(sim::write_png(path("frame.png"), 800, 600, frame.data()));
    const PngReadBack r = read_png_rgb(path("frame.png"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rgb, frame);
}

TEST(PngScreen, PixelWordsBecomeUprightRgb) {
    // memory row 0 is the bottom of the view: blue there, a red/green mix on top
    const uint32_t words[2 * 2] = {0x00FF0000u, 0x00000000u, 0x00007FFFu, 0xFF123456u};
    const sim::RgbImage img = sim::rgb_from_pixel_words(words, 4, 2, 2);
    ASSERT_EQ(img.width, 2u);
    ASSERT_EQ(img.height, 2u);
    const std::vector<uint8_t> expected = {
        0xFF, 0x7F, 0x00, 0x56, 0x34, 0x12, // top row: memory row 1 (bits 24-31 ignored)
        0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, // bottom row: memory row 0
    };
    EXPECT_EQ(img.rgb, expected);
}

TEST(PngScreen, MissingWordsShowBlack) {
    // three of four words: the missing one is the top row's right pixel
    const uint32_t words[3] = {0x000000FFu, 0x0000FF00u, 0x00FF0000u};
    const sim::RgbImage img = sim::rgb_from_pixel_words(words, 3, 2, 2);
    const std::vector<uint8_t> expected = {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0};
    EXPECT_EQ(img.rgb, expected);
    EXPECT_EQ(sim::rgb_from_pixel_words(nullptr, 0, 1, 1).rgb, std::vector<uint8_t>(3, 0));
}

TEST(PngContactSheet, TilesInRowsWithGreyGutters) {
    std::vector<sim::RgbImage> frames;
    for (uint8_t i = 0; i < 6; ++i)
        frames.push_back(solid(8, 4, static_cast<uint8_t>(10 * i), 200, 100));
    const sim::RgbImage sheet = sim::contact_sheet(frames, 5, 4, 2);
    // tiles of 2 x 1; five columns and two rows, framed by 2-pixel gutters
    ASSERT_EQ(sheet.width, 5u * 2 + 6 * 2);
    ASSERT_EQ(sheet.height, 2u * 1 + 3 * 2);
    auto at = [&](uint32_t x, uint32_t y) { return &sheet.rgb[(y * sheet.width + x) * 3]; };
    for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t x = 2 + (i % 5) * 4, y = 2 + (i / 5) * 3;
        for (uint32_t dx = 0; dx < 2; ++dx) {
            EXPECT_EQ(at(x + dx, y)[0], 10 * i) << "tile " << i;
            EXPECT_EQ(at(x + dx, y)[1], 200);
            EXPECT_EQ(at(x + dx, y)[2], 100);
        }
    }
    const uint8_t grey = sim::CONTACT_SHEET_GUTTER_GREY;
    for (auto [x, y] : {std::pair{0u, 0u}, {1u, 2u}, {4u, 2u}, {21u, 7u}, {2u, 3u}, {6u, 5u}})
        EXPECT_EQ(at(x, y)[0], grey) << x << "," << y;
    // the unused slots of the last row stay grey
    EXPECT_EQ(at(6, 5)[1], grey);
}

TEST(PngContactSheet, BoxFilterAveragesBlocksIncludingPartialOnes) {
    // 5 x 2 frame shrunk by 2: blocks of columns {0,1}, {2,3} and the partial {4}
    sim::RgbImage f = solid(5, 2, 0, 0, 0);
    auto set = [&](uint32_t x, uint32_t y, uint8_t v) { f.rgb[(y * 5 + x) * 3] = v; };
    set(0, 0, 255);
    set(1, 1, 255); // block 0: 0, 255, 255, 0 -> 127.5 rounds to 128
    set(2, 0, 3);   // block 1: 3, 0, 0, 0 -> 0.75 rounds to 1
    set(4, 0, 10);
    set(4, 1, 21); // partial block: 10, 21 -> 15.5 rounds to 16
    const sim::RgbImage sheet = sim::contact_sheet({f}, 5, 2, 0);
    ASSERT_EQ(sheet.width, 3u);
    ASSERT_EQ(sheet.height, 1u);
    EXPECT_EQ(sheet.rgb[0], 128);
    EXPECT_EQ(sheet.rgb[3], 1);
    EXPECT_EQ(sheet.rgb[6], 16);
}

TEST(PngContactSheet, NoFramesGiveEmptyPicture) {
    const sim::RgbImage sheet = sim::contact_sheet({}, 5, 4, 2);
    EXPECT_EQ(sheet.width, 0u);
    EXPECT_TRUE(sheet.rgb.empty());
}

} // namespace
