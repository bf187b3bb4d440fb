// The frame's pixel buffer and its hand-over to the board's video interface.
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/hw.h"
#include "board/regs.h"
#include "core/jmalloc.h"

namespace {

// A channel of 0 to 1 scaled to 0 to 255 and truncated; beyond that range it
// saturates (a highlight brighter than 1 is white, not wrapped round to a
// dark byte). NaN gives 0.
uint32_t channel_byte(double value) {
    const double p = value * 255.0;
    if (std::isnan(p) || p <= 0.0) {
        return 0;
    }
    if (p >= 255.0) {
        return 255;
    }
    return static_cast<uint32_t>(p);
}

} // namespace

void ImageInit(Image* image, uint32_t width, uint32_t height, int32_t channels) {
    const uint64_t store = uint64_t{width} * height * 4u;
    // a store beyond 32-bit addresses, or one the heap cannot supply, leaves
    // an empty image that nothing shows
    void* pixels = store <= UINT32_MAX ? jmalloc(static_cast<size_t>(store)) : nullptr;
    if (pixels == nullptr) {
        image->width = 0;
        image->height = 0;
        image->npixels = 0;
        image->channels = channels;
        image->pPixelBuf = nullptr;
        return;
    }
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->npixels = width * height;
    const uint32_t bytes = image->npixels * 4u;
    image->pPixelBuf = static_cast<uint32_t*>(pixels);
    if (bytes != 0) {
        std::memset(image->pPixelBuf, 0, bytes);
    }
    const uint32_t addr = hw_address_of(image->pPixelBuf, bytes);
    std::printf("pPixelBuf  : %8.8X\n", addr);
    hw_write32(board::VGA_FB_ADDR0, addr);
    hw_write32(board::VGA_FB_ADDR1, addr);
    hw_write32(board::VGA_CONTROL, hw_read32(board::VGA_CONTROL) | board::VGA_CTRL_SHOW_FRAME);
}

uint32_t ImagePixelWord(const double* colour) {
    return channel_byte(colour[0]) | (channel_byte(colour[1]) << 8) |
           (channel_byte(colour[2]) << 16);
}

void ImageSetPixel(Image* image, uint32_t x, uint32_t y, const double* colour) {
    if (x >= image->width || y >= image->height) {
        return;
    }
    image->pPixelBuf[y * image->width + x] = ImagePixelWord(colour);
}

uint32_t* ImageCopy(const Image* src, Image* dst) {
    dst->width = src->width;
    dst->height = src->height;
    dst->npixels = src->npixels;
    dst->channels = src->channels;
    const uint32_t bytes = src->npixels * 4u;
    if (dst->pPixelBuf == nullptr) {
        dst->pPixelBuf = static_cast<uint32_t*>(jmalloc(bytes));
    }
    if (bytes != 0 && dst->pPixelBuf != nullptr && src->pPixelBuf != nullptr) {
        std::memcpy(dst->pPixelBuf, src->pPixelBuf, bytes);
    }
    return dst->pPixelBuf;
}

void ImageFree(Image* image) {
    image->width = 0;
    image->height = 0;
    image->npixels = 0;
    image->channels = 0;
    if (image->pPixelBuf != nullptr) {
        // the video interface may still show the store; the host keeps it
        // alive for the screen instead of copying the frame
        if (hw_address_hand_over(image->pPixelBuf)) {
            jdisown(image->pPixelBuf);
        } else {
            jfree(image->pPixelBuf);
        }
        image->pPixelBuf = nullptr;
    }
}

int ImageLoadTiff(Image* image, const char* name) {
    (void)image;
    (void)name;
    return 0;
}

int ImageSaveTiff(Image* image, const char* name) {
    (void)image;
    (void)name;
    return 0;
}
