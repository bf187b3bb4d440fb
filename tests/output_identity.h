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
     0x62d9310ef76263d3ull, 0x045a791747d02ab4ull, 0x44fae1afc4c81707ull,
     0x0d594e1a7ba38d6eull, 0xec1e24cad2ef7375ull, 0xa4d43e41eee2ec15ull,
     0x293b090cc1a2522dull, 0x2e1cabaf67f87474ull, 0xdc17d3f7ab41b0a8ull,
     0xb40a913c5c7817c0ull, 0x00b5a7a0a06b845cull, 0xf66996e24c9473f1ull,
     0x49532086619874b6ull, 0x5cf80aaeeb0d2a42ull, 0x5a498ed18ccea6f1ull,
     0xe5ff58cfd96cc7f6ull, 0xf25928a6fff41ff1ull, 0x73f6a0da602be73aull,
     0xf9ec3d34fbd56c5full, 0x39406e8f15c7bc2aull, 0xe40118c9505974ebull,
     0x2fc34bda9e23959dull, 0x952b60a00b699aa7ull, 0xe76029737fb80fadull,
     0xc030c6b2d7074e3full,},
    0x831458886d127f61ull, 0xb04c772868aeb923ull, 0x57c18e6b1a4b74d3ull,
};
inline constexpr ExpectedDemo kDemoFilled = {
    {
     0x3009eab37d09af5eull, 0x4b21032fa28a2664ull, 0x528490c8d2e32d0dull,
     0xf3f473f20af7bdf8ull, 0x52646f9b19200153ull, 0x14a04e049f704cfcull,
     0xc40e4cb9f6c30d4cull, 0x5033f85d1ff5e5c6ull, 0x29359b24323af13eull,
     0x8ea18ffef2391782ull, 0x20d20023ec07974eull, 0x69fab5bf97738026ull,
     0x3aff34fadb46fa66ull, 0x741fa1f4a8c20f19ull, 0xfe8885d6a28e651dull,
     0x245fc45c69b4571dull, 0x69afe2b8965707e7ull, 0x3fb0ac7b28d5312cull,
     0x864052b800141e81ull, 0x161133c729fd3052ull, 0x8c0fd89f5e9ce61cull,
     0xcb623fbcd7ff57efull, 0x3cb23d60ccead646ull, 0x19c2a62f940cc38cull,
     0x9b04325e5d79ac73ull,},
    0x13c14ed908a8e186ull, 0xb04c772868aeb923ull, 0x57c18e6b1a4b74d3ull,
};
// clang-format on

} // namespace output_identity
