// The yardstick of the demo's frame cost: a program that does nothing but the
// per-frame work of a plain column-wise sample buffer, 25 times: allocate 800
// columns of 600 samples, clear them, set every depth to the empty value,
// resolve the buffer into a pixel store and free it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image.h"

namespace {

// The plain sample of five doubles, as the renderer once kept them: the
// yardstick stays the same work whatever the renderer's samples become.
struct PlainSample {
    double r, g, b;
    double a;
    double depth;
};

constexpr double kEmptyDepth = static_cast<double>(1e38f);

} // namespace

int main() {
    constexpr uint32_t kWidth = 800;
    constexpr uint32_t kHeight = 600;
    constexpr int kFrames = 25;
    std::vector<uint32_t> store(size_t{kWidth} * kHeight);
    Image image{kWidth, kHeight, kWidth * kHeight, 4, store.data()};
    size_t resolved = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        PlainSample** samples =
            static_cast<PlainSample**>(std::malloc(sizeof(PlainSample*) * kWidth));
        for (uint32_t x = 0; x < kWidth; ++x) {
            PlainSample* column =
                static_cast<PlainSample*>(std::malloc(sizeof(PlainSample) * kHeight));
            std::memset(column, 0, sizeof(PlainSample) * kHeight);
            for (uint32_t y = 0; y < kHeight; ++y) {
                column[y].depth = kEmptyDepth;
            }
            samples[x] = column;
        }
        for (uint32_t x = 0; x < kWidth; ++x) {
            for (uint32_t y = 0; y < kHeight; ++y) {
                const PlainSample& s = samples[x][y];
                if (s.depth != kEmptyDepth) {
                    const double colour[3] = {s.r, s.g, s.b};
                    ImageSetPixel(&image, x, y, colour);
                    ++resolved;
                }
            }
        }
        for (uint32_t x = 0; x < kWidth; ++x) {
            std::free(samples[x]);
        }
        std::free(samples);
    }
    // the count keeps the work observable; it is always 0
    std::printf("%zu samples resolved\n", resolved);
    return 0;
}
