// PNG output of the simulated board's screen (host build only): an RGB picture
// type, the conversion from the video interface's pixel words, PNG files via
// libpng, and a contact sheet of many frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// An upright 8-bit RGB picture: row 0 is the top row, three bytes per pixel.
struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // width * height * 3 bytes, row-major
};

// The picture the screen shows for a pixel store of `width` x `height` words
// (red in bits 0-7, green 8-15, blue 16-23), of which `nwords` are given; the
// rest show black. Row 0 of the store is the bottom of the view, so the rows
// are flipped to put the view's top row first.
RgbImage rgb_from_pixel_words(const uint32_t* words, size_t nwords, uint32_t width,
                              uint32_t height);

// Writes an 8-bit RGB PNG of `width` x `height` pixels from `rgb` (row-major,
// top row first). Returns false if the file cannot be written or the size is 0.
// The file is written as PATH.part and renamed to PATH once complete.
bool write_png(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgb);
bool write_png(const std::string& path, const RgbImage& image);

inline constexpr uint8_t CONTACT_SHEET_GUTTER_GREY = 64;

// All frames as tiles, left to right and top to bottom, `columns` per row.
// Each tile is its frame shrunk by `scale` with a box filter (the mean of each
// scale x scale block, rounded); tiles are separated and framed by `gutter`
// pixels of dark grey. Tiles are as large as the largest shrunk frame; a
// smaller frame leaves grey around it. No frames give an empty picture.
RgbImage contact_sheet(const std::vector<RgbImage>& frames, uint32_t columns = 5,
                       uint32_t scale = 4, uint32_t gutter = 2);

// The sheet in two steps, so that a run keeps only the tiles of its frames
// (a sixteenth of their pixels), not the frames: contact_tile shrinks one
// frame, contact_sheet_of_tiles lays the tiles out as contact_sheet does.
RgbImage contact_tile(const RgbImage& frame, uint32_t scale = 4);
RgbImage contact_sheet_of_tiles(const std::vector<RgbImage>& tiles, uint32_t columns = 5,
                                uint32_t gutter = 2);

} // namespace sim
