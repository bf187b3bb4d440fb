// Fingerprints of a demo run, for checking that a run (on the host or on the
// board emulator) produced exactly the output recorded here: every frame's
// pixel words, the contact sheet, the RIB echo and the statistics with their
// time figures and the pixel store's address masked. 64-bit FNV-1a over bytes
// whose order is fixed here, so the values do not depend on the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "png_readback.h"

namespace output_identity {

inline constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
inline constexpr uint64_t kFnvPrime = 0x100000001b3ull;

inline uint64_t fnv1a64(const void* data, size_t n, uint64_t h = kFnvOffset) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

inline uint64_t fnv1a64(const std::string& s) {
    return fnv1a64(s.data(), s.size());
}

// The pixel words of a store of width x height words in memory order (word
// y * width + x), each fed as four bytes, least significant first.
inline uint64_t pixel_words_hash(const uint32_t* words, size_t n) {
    uint64_t h = kFnvOffset;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b[4] = {static_cast<uint8_t>(words[i]), static_cast<uint8_t>(words[i] >> 8),
                              static_cast<uint8_t>(words[i] >> 16),
                              static_cast<uint8_t>(words[i] >> 24)};
        h = fnv1a64(b, 4, h);
    }
    return h;
}

// The pixel words behind a frame written as PNG: the file's top row is the
// store's last row, and a word holds red, green, blue in bits 0-23.
inline std::vector<uint32_t> pixel_words_of(const PngReadBack& png) {
    std::vector<uint32_t> words(static_cast<size_t>(png.width) * png.height);
    for (uint32_t y = 0; y < png.height; ++y) {
        const uint32_t file_row = png.height - 1 - y;
        for (uint32_t x = 0; x < png.width; ++x) {
            const uint8_t* p = &png.rgb[(static_cast<size_t>(file_row) * png.width + x) * 3];
            words[static_cast<size_t>(y) * png.width + x] =
                uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        }
    }
    return words;
}

// The statistics with what differs between runs replaced: the figure of every
// "... : <seconds> s" line by '#', the store address of "pPixelBuf  : " by
// "########".
inline std::string mask_statistics(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool has_newline = end != std::string::npos;
        if (!has_newline)
            end = text.size();
        std::string line = text.substr(start, end - start);
        const size_t colon = line.find(" : ");
        if (line.rfind("pPixelBuf  : ", 0) == 0) {
            line = "pPixelBuf  : ########";
        } else if (colon != std::string::npos && line.size() > colon + 5 &&
                   line.compare(line.size() - 2, 2, " s") == 0) {
            const std::string figure = line.substr(colon + 3, line.size() - colon - 5);
            if (figure.find_first_not_of("0123456789.e+-") == std::string::npos)
                line = line.substr(0, colon + 3) + "# s";
        }
        out += line;
        if (has_newline)
            out += '\n';
        start = end + 1;
    }
    return out;
}

struct DemoHashes {
    std::vector<uint64_t> frames; // one per frame, in order
    uint64_t contact_sheet = 0;   // its RGB bytes as the file holds them
    uint64_t rib = 0;             // the whole error stream
    uint64_t statistics = 0;      // the whole standard output, masked
    bool frames_ok = true;        // every frame file could be read
};

inline std::string frame_file_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", n);
    return name;
}

// The fingerprints of a run that wrote `nframes` frames into `frames_dir` and
// printed `out` and `err`.
inline DemoHashes hash_demo_run(const std::string& frames_dir, int nframes, const std::string& out,
                                const std::string& err) {
    DemoHashes h;
    for (int i = 0; i < nframes; ++i) {
        const PngReadBack png = read_png_rgb(frames_dir + "/" + frame_file_name(i));
        h.frames_ok = h.frames_ok && png.ok;
        const std::vector<uint32_t> words = pixel_words_of(png);
        h.frames.push_back(pixel_words_hash(words.data(), words.size()));
    }
    const PngReadBack sheet = read_png_rgb(frames_dir + "/contact-sheet.png");
    h.frames_ok = h.frames_ok && sheet.ok;
    h.contact_sheet = fnv1a64(sheet.rgb.data(), sheet.rgb.size());
    h.rib = fnv1a64(err);
    h.statistics = fnv1a64(mask_statistics(out));
    return h;
}

// What the 25-frame demo produces, in outline and in filled mode (the RIB
// echo and the masked statistics are the same in both).
inline constexpr int kDemoFrames = 25;

struct ExpectedDemo {
    uint64_t frames[kDemoFrames];
    uint64_t contact_sheet;
    uint64_t rib;
    uint64_t statistics;
};

// clang-format off
inline constexpr ExpectedDemo kDemoOutline = {
    {
     0xfcad4cb21163b158ull, 0x53a5be5dfb10b662ull, 0xb4e7694855a9dbdeull,
     0xe54547c64fb5600eull, 0x9dec6d46c575f2a9ull, 0x5db90cfd178ef0e6ull,
     0x4cdb1a21dbe613a2ull, 0xaf62077c67a337f2ull, 0x96e491920f7d248full,
     0xa24ada401c63e4ddull, 0x198ca067a22eae8eull, 0xd9faf14bad0f043dull,
     0x874fee8b345b2ec9ull, 0x9d5c5b1c5964daa2ull, 0xfe8c3003f405cbefull,
     0x442713989ac42333ull, 0x128a58a92bf1a6f4ull, 0x8accd5c02138d6f4ull,
     0x570571ba967d1151ull, 0xda87966b6eda3edaull, 0x834e461c798f0da1ull,
     0xa3b4f5ea7a6c0e7dull, 0x03140675ccb26f78ull, 0x5d6a5ada10116936ull,
     0xc9c03fa7bdaf1facull,},
    0x999b6a47a479792dull, 0xb04c772868aeb923ull, 0x57c18e6b1a4b74d3ull,
};
inline constexpr ExpectedDemo kDemoFilled = {
    {
     0xfa4b25f135224497ull, 0x25641408e4be2ed4ull, 0xa76d377bc56c1753ull,
     0x48d1112e0eadc577ull, 0x08b52f0d6ec129d8ull, 0xec0bcca7cec1835cull,
     0x3e157a3d13531296ull, 0x96c96a7959d97f36ull, 0xb33ac6decaa68d52ull,
     0x969132c98adfb873ull, 0xbf7e33258a599443ull, 0x3167eea934054ae9ull,
     0x76e2a0eef2336f4eull, 0xf631cd601629a439ull, 0x4ca166acc17ff2b9ull,
     0xe1fea577833ee6adull, 0xfc0935d28a291d1dull, 0x461b66c0601fbfb8ull,
     0x04de36ebec7d7af5ull, 0x4f8686037a863433ull, 0x0fe35d194d81cf15ull,
     0xb549f60043ff351dull, 0xbcf2a2960e0a4678ull, 0x70d5733d8fe006f6ull,
     0x2b104946efdf8aeaull,},
    0x500e37aa378ee7b1ull, 0xb04c772868aeb923ull, 0x57c18e6b1a4b74d3ull,
};
// clang-format on

} // namespace output_identity
