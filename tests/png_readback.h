// PNG files read back through libpng's own reader, for tests that check the
// pictures the system writes.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

struct PngReadBack {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, rows from the top of the file
    std::tuple<int, int, int> at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

inline PngReadBack read_png_rgb(const std::string& path) {
    PngReadBack r;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return r;
    image.format = PNG_FORMAT_RGB;
    r.rgb.resize(PNG_IMAGE_SIZE(image));
    r.width = image.width;
    r.height = image.height;
    r.ok = png_image_finish_read(&image, nullptr, r.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return r;
}
