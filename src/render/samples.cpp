// The frame's sample buffer, made row by row on first write.
#include "render/samples.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

// New samples are zero with the empty depth.
void clear_samples(Sample* s, uint32_t from, uint32_t to) {
    // Both ends are included, so from equal to to clears one sample. The word of 0 is only a
    // filler: whether a sample counts as written is read from its depth alone.
    for (uint32_t x = from; x <= to; ++x) {
        s[x] = Sample{SAMPLE_EMPTY_DEPTH, 0u};
    }
}

} // namespace

bool SampleBuffer_init(SampleBuffer* buf, uint32_t width, uint32_t height) {
    buf->width = width;
    buf->height = height;
    buf->failed = false;
    // The zeroed table makes every row start absent, with null samples. At least one entry is
    // asked for, so a null result means failure even for a height of 0.
    buf->rows = static_cast<SampleRow*>(std::calloc(height > 0 ? height : 1, sizeof(SampleRow)));
    if (buf->rows == nullptr) {
        buf->width = 0;
        buf->height = 0;
        return false;
    }
    return true;
}

// Rows never written are null, which free accepts. Afterwards the table is null and the height 0,
// so a second call does nothing.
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

// Keeps the rule that xmin..xmax is one unbroken run of initialised samples. It grows the run at
// either end and never clears a sample already inside it, so depths and words written earlier
// survive.
Sample* SampleBuffer_extend(SampleBuffer* buf, uint32_t y, uint32_t xl, uint32_t xr) {
    SampleRow& row = buf->rows[y];
    if (row.samples == nullptr) {
        // Storage is for the full width although only xl..xr is cleared, so the array never moves
        // when the run grows and x indexes it directly.
        row.samples = static_cast<Sample*>(std::malloc(sizeof(Sample) * buf->width));
        if (row.samples == nullptr) {
            // The row stays null, so a later span on it tries the allocation again; failed stays
            // set for the frame.
            buf->failed = true;
            return nullptr;
        }
        clear_samples(row.samples, xl, xr);
        row.xmin = xl;
        row.xmax = xr;
        return row.samples;
    }
    // Here xl < xmin means xmin is at least 1, so xmin - 1 cannot wrap.
    if (xl < row.xmin) {
        clear_samples(row.samples, xl, row.xmin - 1);
        row.xmin = xl;
    }
    // The gap up to a distant span is cleared too. With a run of 10..20 and a request for 30..40,
    // samples 21..40 are cleared and the run becomes 10..40.
    if (xr > row.xmax) {
        clear_samples(row.samples, row.xmax + 1, xr);
        row.xmax = xr;
    }
    return row.samples;
}

const Sample* SampleBuffer_at(const SampleBuffer* buf, uint32_t x, uint32_t y) {
    // The bounds are tested first because y indexes the row table below.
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
    // row by row into the image's store, within its bounds
    const uint32_t rows = buf->height < image->height ? buf->height : image->height;
    for (uint32_t y = 0; y < rows; ++y) {
        const SampleRow& row = buf->rows[y];
        // Passing this test also proves that the image width is at least 1, so the width - 1 below
        // cannot wrap.
        if (row.samples == nullptr || row.xmin >= image->width) {
            continue;
        }
        const uint32_t xmax = row.xmax < image->width ? row.xmax : image->width - 1;
        uint32_t* pixels = image->pPixelBuf + size_t{y} * image->width;
        for (uint32_t x = row.xmin; x <= xmax; ++x) {
            const Sample& s = row.samples[x];
            // A span is initialised before it is drawn into, and gaps are filled as well, so the
            // run may hold samples that are still empty; their pixels keep what the image had.
            if (!Sample_empty(&s)) {
                pixels[x] = s.word;
            }
        }
    }
}

namespace {

// A 32-bit mix with full avalanche, for the jitter.
uint32_t mix(uint32_t v) {
    // Every step can be undone (a shift folded in by xor, or a product with an odd number modulo
    // 2^32), so different inputs give different results.
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

constexpr uint32_t kJitterSeed = 0x5eed1234u;

// A fraction in [0, 1) from 24 bits of the mix.
double jitter(uint32_t x, uint32_t y, uint32_t s) {
    // The sample number, y and x enter one after another with a mix between them, so swapping x
    // and y does not simply give the same input again.
    const uint32_t h = mix(mix(mix(s ^ kJitterSeed) ^ y) + x * 0x9e3779b1u);
    return static_cast<double>(h >> 8) * (1.0 / 16777216.0);
}

uint32_t sample_count(float n) {
    // Written as a negated test so that a NaN also gives 1.
    if (!(n >= 1.5f)) {
        return 1;
    }
    // Capping before the conversion keeps huge or infinite values out of the integer cast. Between
    // the limits, 2.4 gives 2 and 2.5 gives 3.
    if (n >= static_cast<float>(SUBSAMPLE_MAX)) {
        return SUBSAMPLE_MAX;
    }
    return static_cast<uint32_t>(n + 0.5f);
}

float filter_weight(const SubSampleBuffer* buf, float dx, float dy) {
    // The box weighs every sample alike; the caller has already dropped those outside the filter's
    // widths.
    return buf->filter != nullptr ? buf->filter(dx, dy, buf->xwidth, buf->ywidth) : 1.0f;
}

double channel(uint32_t word, uint32_t shift) {
    return static_cast<double>((word >> shift) & 0xffu) / 255.0;
}

} // namespace

bool SubSampleBuffer_wanted(const OptionRecord* opt, uint32_t* xs, uint32_t* ys) {
    *xs = sample_count(opt->pixel_xsamples);
    *ys = sample_count(opt->pixel_ysamples);
    const bool box = opt->pixel_filter == nullptr;
    return *xs > 1 || *ys > 1 || !box || opt->filter_xwidth > 1.0f || opt->filter_ywidth > 1.0f;
}

uint64_t SubSampleBuffer_bytes(uint32_t width, uint32_t height, uint32_t xs, uint32_t ys) {
    // Widening the first factor makes the whole product 64-bit. For 640 x 480 at 2 x 2 with
    // 16-byte samples, the samples take 19,660,800 bytes, and the row table is added to that.
    return uint64_t{width} * height * xs * ys * sizeof(SubSample) +
           uint64_t{height} * sizeof(SubSample*);
}

bool SubSampleBuffer_init(SubSampleBuffer* buf, uint32_t width, uint32_t height, uint32_t xs,
                          uint32_t ys, const OptionRecord* opt) {
    buf->width = width;
    buf->height = height;
    buf->xs = xs;
    buf->ys = ys;
    buf->filter = opt->pixel_filter;
    // a width that is not positive takes in the nearest samples only
    buf->xwidth = opt->filter_xwidth > 0.0f ? opt->filter_xwidth : 1.0f;
    buf->ywidth = opt->filter_ywidth > 0.0f ? opt->filter_ywidth : 1.0f;
    buf->failed = false;
    buf->rows = static_cast<SubSample**>(std::calloc(height > 0 ? height : 1, sizeof(SubSample*)));
    if (buf->rows == nullptr) {
        buf->width = 0;
        buf->height = 0;
        return false;
    }
    return true;
}

void SubSampleBuffer_free(SubSampleBuffer* buf) {
    if (buf->rows != nullptr) {
        for (uint32_t y = 0; y < buf->height; ++y) {
            std::free(buf->rows[y]);
        }
        std::free(buf->rows);
    }
    buf->rows = nullptr;
    buf->width = 0;
    buf->height = 0;
}

SubSample* SubSampleBuffer_row(SubSampleBuffer* buf, uint32_t y) {
    if (buf->rows[y] != nullptr) {
        return buf->rows[y];
    }
    const size_t n = size_t{buf->width} * buf->xs * buf->ys;
    // Asking for at least one sample makes null mean failure and not an empty row.
    SubSample* row = static_cast<SubSample*>(std::malloc(sizeof(SubSample) * (n > 0 ? n : 1)));
    if (row == nullptr) {
        buf->failed = true;
        return nullptr;
    }
    for (size_t k = 0; k < n; ++k) {
        row[k] = SubSample{0.0f, 0.0f, 0.0f, static_cast<float>(SAMPLE_EMPTY_DEPTH)};
    }
    // The row enters the table only once all its samples are empty, since a non-null row is taken
    // as fully initialised.
    buf->rows[y] = row;
    return row;
}

void SubSample_position(const SubSampleBuffer* buf, uint32_t x, uint32_t y, uint32_t i, uint32_t j,
                        double* sx, double* sy) {
    // Each sample uses two jitter numbers, 2s for x and 2s + 1 for y, so its two offsets are drawn
    // separately. With xs = 4, i = 1 and a jitter of 0.5, pixel 10 gets sx = 10 + 1.5 / 4 =
    // 10.375.
    const uint32_t s = j * buf->xs + i;
    *sx = static_cast<double>(x) +
          (static_cast<double>(i) + jitter(x, y, 2u * s)) / static_cast<double>(buf->xs);
    *sy = static_cast<double>(y) +
          (static_cast<double>(j) + jitter(x, y, 2u * s + 1u)) / static_cast<double>(buf->ys);
}

void SubSampleBuffer_resolve(const SubSampleBuffer* buf, Image* image) {
    const uint32_t W = buf->width < image->width ? buf->width : image->width;
    const uint32_t H = buf->height < image->height ? buf->height : image->height;
    const uint32_t per_pixel = buf->xs * buf->ys;
    const double hx = static_cast<double>(buf->xwidth) * 0.5;
    const double hy = static_cast<double>(buf->ywidth) * 0.5;
    // pixels whose samples may lie within the widths of a pixel's centre
    const int64_t kx = static_cast<int64_t>(std::ceil(hx + 0.5));
    // A sample of the pixel k rows away lies at least k - 0.5 from this centre, so it can count
    // only while k <= hy + 0.5. A width of 3 gives hy = 1.5 and a reach of 2 rows.
    const int64_t ky = static_cast<int64_t>(std::ceil(hy + 0.5));
    const float empty_depth = static_cast<float>(SAMPLE_EMPTY_DEPTH);
    for (uint32_t y = 0; y < H; ++y) {
        bool any_row = false;
        // Signed 64-bit rows let y - ky go below 0 near the top edge. When no row in reach was
        // ever written, the whole pixel row is skipped unchanged.
        for (int64_t v = static_cast<int64_t>(y) - ky; v <= static_cast<int64_t>(y) + ky; ++v) {
            any_row = any_row || (v >= 0 && v < static_cast<int64_t>(buf->height) &&
                                  buf->rows[static_cast<size_t>(v)] != nullptr);
        }
        if (!any_row) {
            continue;
        }
        uint32_t* pixels = image->pPixelBuf + size_t{y} * image->width;
        const double cy = static_cast<double>(y) + 0.5;
        for (uint32_t x = 0; x < W; ++x) {
            const double cx = static_cast<double>(x) + 0.5;
            double sum[3] = {0.0, 0.0, 0.0};
            double weights = 0.0;
            double covered = 0.0; // the weight of written samples
            uint32_t written = 0;
            uint32_t empty = 0;
            bool one_colour = true;
            float first[3] = {0.0f, 0.0f, 0.0f};
            for (int64_t v = static_cast<int64_t>(y) - ky; v <= static_cast<int64_t>(y) + ky; ++v) {
                // Samples outside the buffer add no weight at all, unlike empty ones, so a pixel
                // at the edge is averaged over the samples that exist and does not fade.
                if (v < 0 || v >= static_cast<int64_t>(buf->height)) {
                    continue;
                }
                const SubSample* row = buf->rows[static_cast<size_t>(v)];
                for (int64_t u = static_cast<int64_t>(x) - kx; u <= static_cast<int64_t>(x) + kx;
                     ++u) {
                    if (u < 0 || u >= static_cast<int64_t>(buf->width)) {
                        continue;
                    }
                    for (uint32_t j = 0; j < buf->ys; ++j) {
                        for (uint32_t i = 0; i < buf->xs; ++i) {
                            double sx = 0.0;
                            double sy = 0.0;
                            // A sample stores no position, so it is computed again here from its
                            // pixel and cell.
                            SubSample_position(buf, static_cast<uint32_t>(u),
                                               static_cast<uint32_t>(v), i, j, &sx, &sy);
                            const double dx = sx - cx;
                            const double dy = sy - cy;
                            if (dx < -hx || dx > hx || dy < -hy || dy > hy) {
                                continue;
                            }
                            const double w = static_cast<double>(
                                filter_weight(buf, static_cast<float>(dx), static_cast<float>(dy)));
                            // The weight is added before the empty test, because the share of the
                            // empty samples is worked out from this total.
                            weights += w;
                            const SubSample* s =
                                row != nullptr
                                    ? &row[static_cast<size_t>(u) * per_pixel + j * buf->xs + i]
                                    : nullptr;
                            if (s == nullptr || s->depth == empty_depth) {
                                ++empty;
                                continue;
                            }
                            if (written == 0) {
                                first[0] = s->r;
                                first[1] = s->g;
                                first[2] = s->b;
                            } else if (s->r != first[0] || s->g != first[1] || s->b != first[2]) {
                                one_colour = false;
                            }
                            ++written;
                            covered += w;
                            sum[0] += w * static_cast<double>(s->r);
                            sum[1] += w * static_cast<double>(s->g);
                            sum[2] += w * static_cast<double>(s->b);
                        }
                    }
                }
            }
            if (written == 0) {
                continue;
            }
            double colour[3];
            // Dividing the weighted sum by the weights could round a flat colour slightly off, so
            // this case bypasses the division.
            if (one_colour && empty == 0) {
                // a pixel covered by one colour is that colour exactly
                colour[0] = static_cast<double>(first[0]);
                colour[1] = static_cast<double>(first[1]);
                colour[2] = static_cast<double>(first[2]);
            } else {
                // Filter weights may cancel out to nearly 0, which would blow up the division;
                // such a pixel, or one whose weights sum to NaN, is left as it was.
                if (!(weights > 1e-12 || weights < -1e-12)) {
                    continue;
                }
                // The share of weight on empty samples. With four box samples, three of them
                // written with red 1.0, over a pixel with red 0, covered / weights is 0.75, left
                // is 0.25 and the red result is 0.75.
                const double left = 1.0 - covered / weights;
                const uint32_t under = pixels[x];
                for (uint32_t c = 0; c < 3; ++c) {
                    colour[c] = sum[c] / weights + left * channel(under, 8u * c);
                }
            }
            // Only this pixel's own old value is read from the image, and neighbours come from the
            // sample buffer, so writing in place does not disturb later pixels.
            pixels[x] = ImagePixelWord(colour);
        }
    }
}
