// The frame's sample buffer: rows made on first write, the resolve of the
// written samples into the image, and the empty depth compared exactly as a
// bit pattern.
#pragma once

#include <bit>
#include <cstdint>

#include "image/image.h"
#include "render/render.h"
#include "ri/gstate.h"

// The empty depth's bits: a float equals SAMPLE_EMPTY_DEPTH exactly when its
// bits are these (the value is a normal number, so no other encoding and no
// NaN compares equal to it), and an integer compare is cheap everywhere.
inline constexpr uint32_t SAMPLE_EMPTY_DEPTH_BITS = std::bit_cast<uint32_t>(SAMPLE_EMPTY_DEPTH);

inline bool Sample_empty(const Sample* s) {
    return std::bit_cast<uint32_t>(s->depth) == SAMPLE_EMPTY_DEPTH_BITS;
}

// An empty width x height buffer; false (and an empty buffer of no rows) when
// the row table cannot be allocated.
bool SampleBuffer_init(SampleBuffer* buf, uint32_t width, uint32_t height);
// Releases every row and the table; the buffer is then empty.
void SampleBuffer_free(SampleBuffer* buf);

// Slow path of SampleBuffer_span.
Sample* SampleBuffer_extend(SampleBuffer* buf, uint32_t y, uint32_t xl, uint32_t xr);

// Row y with samples xl..xr initialised (y < height, xl <= xr < width): the
// row's sample array, indexed by x. Null when the row cannot be allocated, in
// which case nothing of the span can be written.
inline Sample* SampleBuffer_span(SampleBuffer* buf, uint32_t y, uint32_t xl, uint32_t xr) {
    const SampleRow& row = buf->rows[y];
    if (row.samples != nullptr && xl >= row.xmin && xr <= row.xmax) {
        return row.samples;
    }
    return SampleBuffer_extend(buf, y, xl, xr);
}

// The sample (x, y) as it stands, or null for one never initialised (which
// reads as an empty sample).
const Sample* SampleBuffer_at(const SampleBuffer* buf, uint32_t x, uint32_t y);

// Writes every written sample's word into the image (within its bounds, as
// ImageSetPixel); samples never written leave their pixels alone.
void SampleBuffer_resolve(const SampleBuffer* buf, Image* image);

// Sub-samples: several samples per pixel resolved through a pixel filter.

// The most samples per pixel in either direction.
inline constexpr uint32_t SUBSAMPLE_MAX = 64;

// The samples per pixel the options ask for, each rounded to the nearest
// count from 1 to SUBSAMPLE_MAX; true when the frame needs the sub-sample
// buffer: more than one sample, or a filter other than the box no wider than
// a pixel. With one sample through that box, a pixel is its sample.
bool SubSampleBuffer_wanted(const OptionRecord* opt, uint32_t* xs, uint32_t* ys);
// The bytes of the buffer with every row written.
uint64_t SubSampleBuffer_bytes(uint32_t width, uint32_t height, uint32_t xs, uint32_t ys);
// An empty buffer for a width x height picture with the options' filter;
// false (and a buffer of no rows) when the row table cannot be allocated.
bool SubSampleBuffer_init(SubSampleBuffer* buf, uint32_t width, uint32_t height, uint32_t xs,
                          uint32_t ys, const OptionRecord* opt);
void SubSampleBuffer_free(SubSampleBuffer* buf);
// Pixel row y (y < height): width * xs * ys samples, sample (i, j) of pixel x
// at x * xs * ys + j * xs + i; made empty on first use. Null when the row
// cannot be allocated.
SubSample* SubSampleBuffer_row(SubSampleBuffer* buf, uint32_t y);
// The screen position of sample (i, j) of pixel (x, y): cell (i, j) of the
// pixel's xs x ys division, moved within the cell by a jitter that depends
// only on the pixel and the sample, so a picture repeats exactly.
void SubSample_position(const SubSampleBuffer* buf, uint32_t x, uint32_t y, uint32_t i, uint32_t j,
                        double* sx, double* sy);
// Filters the samples around each pixel's centre into the image: a pixel with
// no written sample within the filter's widths is left alone; otherwise the
// written samples' weighted colour over the pixel's colour by the weight of
// the empty ones.
void SubSampleBuffer_resolve(const SubSampleBuffer* buf, Image* image);
