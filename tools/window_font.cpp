// Build step: writes the glyphs of SDL's test font (Latin-1, 8 x 8) as a C++
// header of bits, one byte per glyph row with bit 7 leftmost, for the live
// window. The window loads SDL2 only when one opens, so it cannot take the
// font from SDL's static test library at run time.
//
// usage: microreyes_window_font OUTPUT.h
#include <SDL.h>
#include <SDL_test_font.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.h\n", argv[0]);
        return 2;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = s != nullptr ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (r == nullptr) {
        std::fprintf(stderr, "%s: cannot draw the font: %s\n", argv[0], SDL_GetError());
        return 1;
    }
    uint8_t font[256][8] = {};
    for (uint32_t c = 0; c < 256; ++c) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDLTest_DrawCharacter(r, 0, 0, c);
        SDL_RenderPresent(r);
        for (int y = 0; y < 8; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                                y * s->pitch);
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x) {
                if ((row[x] & 0x00ffffffu) != 0) {
                    bits = static_cast<uint8_t>(bits | (0x80u >> x));
                }
            }
            font[c][y] = bits;
        }
    }
    SDLTest_CleanupTextDrawing();
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by tools/window_font.cpp from SDL's test font; do not edit.\n"
                      "#pragma once\n\n#include <cstdint>\n\n"
                      "inline constexpr uint8_t WINDOW_FONT[256][8] = {\n");
    for (uint32_t c = 0; c < 256; ++c) {
        std::fprintf(out, "    {");
        for (int y = 0; y < 8; ++y) {
            std::fprintf(out, "0x%02x%s", font[c][y], y < 7 ? ", " : "");
        }
        std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
