// The frame's pixel buffer: one 32-bit word per pixel (red in bits 0-7, green
// 8-15, blue 16-23), row-major, shown by the board's video interface.
#pragma once

#include <cstdint>

struct Image {
    uint32_t width;
    uint32_t height;
    uint32_t npixels;
    int32_t channels;    // recorded only
    uint32_t* pPixelBuf; // tracked allocation, owned by the Image
};

// Leaves pPixelBuf null, the sizes 0 and the screen alone when the store
// cannot be had.
void ImageInit(Image* image, uint32_t width, uint32_t height, int32_t channels);
// colour: red, green, blue as doubles (a Sample or a four-double colour record).
void ImageSetPixel(Image* image, uint32_t x, uint32_t y, const double* colour);
// The pixel word ImageSetPixel stores for the colour; for drawers that write
// many pixels of one colour.
uint32_t ImagePixelWord(const double* colour);
uint32_t* ImageCopy(const Image* src, Image* dst);
void ImageFree(Image* image);
int ImageLoadTiff(Image* image, const char* name);
int ImageSaveTiff(Image* image, const char* name);
