// PNG output of the simulated board's screen, through libpng.
#include "host/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace sim {

RgbImage rgb_from_pixel_words(const uint32_t* words, size_t nwords, uint32_t width,
                              uint32_t height) {
    RgbImage out;
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (uint32_t row = 0; row < height; ++row) {
        // memory row 0 is the bottom of the view
        const size_t first = static_cast<size_t>(height - 1 - row) * width;
        uint8_t* dst = out.rgb.data() + static_cast<size_t>(row) * width * 3;
        for (uint32_t x = 0; x < width && first + x < nwords; ++x) {
            const uint32_t w = words[first + x];
            dst[3 * x + 0] = static_cast<uint8_t>(w & 0xffu);
            dst[3 * x + 1] = static_cast<uint8_t>((w >> 8) & 0xffu);
            dst[3 * x + 2] = static_cast<uint8_t>((w >> 16) & 0xffu);
        }
    }
    return out;
}

namespace {

// libpng reports errors by a long jump back into write_rows; nothing with a
// destructor lives in that function.
bool write_rows(FILE* file, uint32_t width, uint32_t height, const uint8_t* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // the frames are mostly black with thin lines or flat areas: runs of
    // equal bytes, which the fastest deflate setting without row filters
    // packs almost as small as the default and many times faster
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 3;
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgb + stride * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgb) {
    if (width == 0 || height == 0 || rgb == nullptr)
        return false;
    // written under a temporary name and renamed when complete, so that a run
    // that stops part way leaves no partial picture under the file's name
    const std::string part = path + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = write_rows(file, width, height, rgb);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

bool write_png(const std::string& path, const RgbImage& image) {
    if (image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
        return false;
    return write_png(path, image.width, image.height, image.rgb.data());
}

RgbImage contact_tile(const RgbImage& f, uint32_t scale) {
    scale = std::max<uint32_t>(scale, 1);
    RgbImage tile;
    tile.width = (f.width + scale - 1) / scale;
    tile.height = (f.height + scale - 1) / scale;
    // a frame without its pixels keeps its place on the sheet, in grey
    if (f.rgb.size() != static_cast<size_t>(f.width) * f.height * 3)
        return tile;
    const uint32_t fw = tile.width;
    const uint32_t fh = tile.height;
    tile.rgb.resize(static_cast<size_t>(fw) * fh * 3);
    // the sums of one row of blocks, gathered source row by source row
    std::vector<uint32_t> sums(static_cast<size_t>(fw) * 3);
    for (uint32_t ty = 0; ty < fh; ++ty) {
        const uint32_t sy0 = ty * scale, sy1 = std::min(f.height, sy0 + scale);
        std::fill(sums.begin(), sums.end(), 0u);
        for (uint32_t sy = sy0; sy < sy1; ++sy) {
            const uint8_t* src = f.rgb.data() + static_cast<size_t>(sy) * f.width * 3;
            for (uint32_t tx = 0, sx = 0; tx < fw; ++tx) {
                uint32_t* sum = &sums[static_cast<size_t>(tx) * 3];
                for (const uint32_t sx1 = std::min(f.width, sx + scale); sx < sx1; ++sx) {
                    sum[0] += src[3 * static_cast<size_t>(sx)];
                    sum[1] += src[3 * static_cast<size_t>(sx) + 1];
                    sum[2] += src[3 * static_cast<size_t>(sx) + 2];
                }
            }
        }
        uint8_t* dst = tile.rgb.data() + static_cast<size_t>(ty) * fw * 3;
        for (uint32_t tx = 0; tx < fw; ++tx) {
            const uint32_t sx0 = tx * scale, sx1 = std::min(f.width, sx0 + scale);
            // blocks at the right and bottom edges may be partial
            const uint32_t count = (sy1 - sy0) * (sx1 - sx0);
            for (size_t c = 0; c < 3; ++c)
                dst[3 * static_cast<size_t>(tx) + c] = static_cast<uint8_t>(
                    (sums[3 * static_cast<size_t>(tx) + c] + count / 2) / count);
        }
    }
    return tile;
}

RgbImage contact_sheet_of_tiles(const std::vector<RgbImage>& tiles, uint32_t columns,
                                uint32_t gutter) {
    RgbImage sheet;
    if (tiles.empty())
        return sheet;
    columns = std::max<uint32_t>(columns, 1);

    uint32_t tile_w = 0, tile_h = 0;
    for (const RgbImage& t : tiles) {
        tile_w = std::max(tile_w, t.width);
        tile_h = std::max(tile_h, t.height);
    }
    const uint32_t n = static_cast<uint32_t>(tiles.size());
    const uint32_t cols = std::min(columns, n);
    const uint32_t rows = (n + cols - 1) / cols;
    sheet.width = cols * tile_w + (cols + 1) * gutter;
    sheet.height = rows * tile_h + (rows + 1) * gutter;
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3,
                     CONTACT_SHEET_GUTTER_GREY);

    for (uint32_t i = 0; i < n; ++i) {
        const RgbImage& t = tiles[i];
        if (t.rgb.size() != static_cast<size_t>(t.width) * t.height * 3)
            continue;
        const uint32_t x0 = gutter + (i % cols) * (tile_w + gutter);
        const uint32_t y0 = gutter + (i / cols) * (tile_h + gutter);
        for (uint32_t ty = 0; ty < t.height; ++ty)
            std::copy_n(t.rgb.data() + static_cast<size_t>(ty) * t.width * 3,
                        static_cast<size_t>(t.width) * 3,
                        sheet.rgb.data() + (static_cast<size_t>(y0 + ty) * sheet.width + x0) * 3);
    }
    return sheet;
}

RgbImage contact_sheet(const std::vector<RgbImage>& frames, uint32_t columns, uint32_t scale,
                       uint32_t gutter) {
    std::vector<RgbImage> tiles;
    tiles.reserve(frames.size());
    for (const RgbImage& f : frames)
        tiles.push_back(contact_tile(f, scale));
    return contact_sheet_of_tiles(tiles, columns, gutter);
}

} // namespace sim
