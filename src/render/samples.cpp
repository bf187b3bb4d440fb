// The frame's sample buffer, made row by row on first write.
#include "render/samples.h"

#include <bit>
#include <cstddef>
#include <cstdlib>

namespace {

// New samples are zero with the empty depth.
void clear_samples(Sample* s, uint32_t from, uint32_t to) {
    for (uint32_t x = from; x <= to; ++x) {
        s[x] = Sample{0.0, 0.0, 0.0, 0.0, SAMPLE_EMPTY_DEPTH};
    }
}

} // namespace

bool SampleBuffer_init(SampleBuffer* buf, uint32_t width, uint32_t height) {
    buf->width = width;
    buf->height = height;
    buf->failed = false;
    buf->rows = static_cast<SampleRow*>(std::calloc(height > 0 ? height : 1, sizeof(SampleRow)));
    if (buf->rows == nullptr) {
        buf->width = 0;
        buf->height = 0;
        return false;
    }
    return true;
}

void SampleBuffer_free(SampleBuffer* buf) {
    if (buf->rows != nullptr) {
        for (uint32_t y = 0; y < buf->height; ++y) {
            std::free(buf->rows[y].samples);
        }
        std::free(buf->rows);
    }
    buf->rows = nullptr;
    buf->width = 0;
    buf->height = 0;
}

Sample* SampleBuffer_extend(SampleBuffer* buf, uint32_t y, uint32_t xl, uint32_t xr) {
    SampleRow& row = buf->rows[y];
    if (row.samples == nullptr) {
        row.samples = static_cast<Sample*>(std::malloc(sizeof(Sample) * buf->width));
        if (row.samples == nullptr) {
            buf->failed = true;
            return nullptr;
        }
        clear_samples(row.samples, xl, xr);
        row.xmin = xl;
        row.xmax = xr;
        return row.samples;
    }
    if (xl < row.xmin) {
        clear_samples(row.samples, xl, row.xmin - 1);
        row.xmin = xl;
    }
    if (xr > row.xmax) {
        clear_samples(row.samples, row.xmax + 1, xr);
        row.xmax = xr;
    }
    return row.samples;
}

const Sample* SampleBuffer_at(const SampleBuffer* buf, uint32_t x, uint32_t y) {
    if (x >= buf->width || y >= buf->height) {
        return nullptr;
    }
    const SampleRow& row = buf->rows[y];
    if (row.samples == nullptr || x < row.xmin || x > row.xmax) {
        return nullptr;
    }
    return &row.samples[x];
}

void SampleBuffer_resolve(const SampleBuffer* buf, Image* image) {
    // row by row into the image's store, with ImageSetPixel's bounds and
    // words; neighbouring samples mostly share their colour, whose word is
    // then made once
    const uint32_t rows = buf->height < image->height ? buf->height : image->height;
    uint64_t last[3] = {0, 0, 0};
    uint32_t word = 0;
    bool have_word = false;
    for (uint32_t y = 0; y < rows; ++y) {
        const SampleRow& row = buf->rows[y];
        if (row.samples == nullptr || row.xmin >= image->width) {
            continue;
        }
        const uint32_t xmax = row.xmax < image->width ? row.xmax : image->width - 1;
        uint32_t* pixels = image->pPixelBuf + size_t{y} * image->width;
        for (uint32_t x = row.xmin; x <= xmax; ++x) {
            const Sample& s = row.samples[x];
            if (Sample_empty(&s)) {
                continue;
            }
            const uint64_t bits[3] = {std::bit_cast<uint64_t>(s.r), std::bit_cast<uint64_t>(s.g),
                                      std::bit_cast<uint64_t>(s.b)};
            if (!have_word || bits[0] != last[0] || bits[1] != last[1] || bits[2] != last[2]) {
                const double colour[3] = {s.r, s.g, s.b};
                word = ImagePixelWord(colour);
                last[0] = bits[0];
                last[1] = bits[1];
                last[2] = bits[2];
                have_word = true;
            }
            pixels[x] = word;
        }
    }
}
