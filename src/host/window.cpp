// The live window on SDL2: the display composed in host memory (picture, then
// the character screen's glyphs and cursor, then the status line) and copied
// to the window's surface; keyboard events turned into scan codes. SDL2 is
// loaded when the first window opens, so the programs that offer --window
// start without its fifty-odd shared libraries.
#include "host/window.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "board/sim/sim.h"
#include "host/ps2_keys.h"

#if MICROREYES_HAVE_SDL2
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>

#include "host/window_font.h"
#endif

namespace sim {

#if MICROREYES_HAVE_SDL2

namespace {

constexpr uint32_t CELL_W = 8;
constexpr uint32_t CELL_H = 16;
constexpr uint32_t STATUS_BACKGROUND = 0x00303030;
// the board's console sends the ampersand as this code of the screen's set
constexpr uint8_t SCREEN_AMPERSAND = 230;

using Clock = std::chrono::steady_clock;

// The SDL calls the window makes, looked up in the library once.
#define MICROREYES_SDL_CALLS(X)                                                                    \
    X(ConvertPixels)                                                                               \
    X(CreateWindow)                                                                                \
    X(DestroyWindow)                                                                               \
    X(FlushEvents)                                                                                 \
    X(GetError)                                                                                    \
    X(GetWindowSurface)                                                                            \
    X(InitSubSystem)                                                                               \
    X(LockSurface)                                                                                 \
    X(PollEvent)                                                                                   \
    X(PumpEvents)                                                                                  \
    X(SetHint)                                                                                     \
    X(SetWindowSize)                                                                               \
    X(UnlockSurface)                                                                               \
    X(UpdateWindowSurface)

struct Sdl {
#define MICROREYES_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    MICROREYES_SDL_CALLS(MICROREYES_SDL_POINTER)
#undef MICROREYES_SDL_POINTER
};

Sdl sdl;

// Loads SDL2 and its calls; false with a one-line reason when it cannot.
bool load_sdl(std::string& error) {
    static bool loaded = false;
    if (loaded) {
        return true;
    }
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        error = std::string("cannot open a window: ") + dlerror();
        return false;
    }
    Sdl found;
#define MICROREYES_SDL_LOOKUP(name)                                                                \
    if (void* fn = dlsym(lib, "SDL_" #name)) {                                                     \
        std::memcpy(&found.name, &fn, sizeof fn);                                                  \
    } else {                                                                                       \
        error = "cannot open a window: libSDL2-2.0.so.0 has no SDL_" #name;                       \
        return false;                                                                              \
    }
    MICROREYES_SDL_CALLS(MICROREYES_SDL_LOOKUP)
#undef MICROREYES_SDL_LOOKUP
    sdl = found;
    loaded = true;
    return true;
}

struct Window {
    SDL_Window* window = nullptr;
    uint32_t width = 0, height = 0; // the screen's; the window adds the status line
    std::vector<uint32_t> canvas;   // 0x00RRGGBB, top row first
    bool closed = false;
    bool ctrl_left = false, ctrl_right = false;
    bool t_is_debug = false; // the T being held was taken as the debug key
    std::function<void()> debug_key;
    Clock::time_point last_refresh{};
};

Window& win() {
    static Window w;
    return w;
}

// The glyph of a code of the screen's set: the font's Latin-1 glyphs; the
// board's console sends the ampersand as a code of its own.
const uint8_t* glyph(uint8_t code) {
    return WINDOW_FONT[code == SCREEN_AMPERSAND ? uint8_t{'&'} : code];
}

// A glyph in a cell at (x, y) of the canvas, each row of the 8 x 8 glyph
// twice to fill the 8 x 16 cell; only the glyph's pixels are drawn.
void draw_glyph(Window& w, uint32_t x, uint32_t y, uint8_t code, uint32_t rgb, uint32_t rows) {
    const uint32_t canvas_h = static_cast<uint32_t>(w.canvas.size() / w.width);
    for (uint32_t gy = 0; gy < CELL_H && y + gy < rows && y + gy < canvas_h; ++gy) {
        const uint8_t bits = glyph(code)[gy / 2];
        uint32_t* dst = w.canvas.data() + size_t{y + gy} * w.width;
        for (uint32_t gx = 0; gx < CELL_W && x + gx < w.width; ++gx) {
            if (bits & (0x80u >> gx)) {
                dst[x + gx] = rgb;
            }
        }
    }
}

void draw_text(Window& w, uint32_t x, uint32_t y, const std::string& text, uint32_t rgb,
               uint32_t rows) {
    for (const char ch : text) {
        if (x >= w.width) {
            break;
        }
        draw_glyph(w, x, y, static_cast<uint8_t>(ch), rgb, rows);
        x += CELL_W;
    }
}

// The window's size follows the screen's mode.
void fit(Window& w) {
    uint32_t width = 0, height = 0, rate = 0;
    video_mode(width, height, rate);
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (width == w.width && height == w.height) {
        return;
    }
    w.width = width;
    w.height = height;
    w.canvas.assign(size_t{width} * (height + WINDOW_STATUS_HEIGHT), 0);
    sdl.SetWindowSize(w.window, static_cast<int>(width),
                      static_cast<int>(height + WINDOW_STATUS_HEIGHT));
}

void compose(Window& w, const WindowStatus& status) {
    std::fill(w.canvas.begin(), w.canvas.end(), 0u);
    // the picture: memory row 0 is the bottom of the view
    Frame f;
    if (video_snapshot(f)) {
        const uint32_t fw = std::min(f.width, w.width);
        const uint32_t fh = std::min(f.height, w.height);
        for (uint32_t y = 0; y < fh; ++y) {
            const uint32_t* src = f.words.data() + size_t{f.height - 1 - y} * f.width;
            uint32_t* dst = w.canvas.data() + size_t{y} * w.width;
            for (uint32_t x = 0; x < fw; ++x) {
                const uint32_t word = src[x];
                dst[x] = ((word & 0xffu) << 16) | (word & 0xff00u) | ((word >> 16) & 0xffu);
            }
        }
    }
    // the character screen in front of it
    const std::string text = screen_text();
    uint32_t row = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        for (size_t i = start; i < end; ++i) {
            if (text[i] != ' ') {
                draw_glyph(w, static_cast<uint32_t>(i - start) * CELL_W, row * CELL_H,
                           static_cast<uint8_t>(text[i]), WINDOW_TEXT_RGB, w.height);
            }
        }
        ++row;
        start = end + 1;
    }
    const uint32_t cx = screen_cursor_col() * CELL_W;
    const uint32_t cy = screen_cursor_row() * CELL_H;
    for (uint32_t y = cy + CELL_H - WINDOW_CURSOR_ROWS; y < cy + CELL_H && y < w.height; ++y) {
        for (uint32_t x = cx; x < cx + CELL_W && x < w.width; ++x) {
            w.canvas[size_t{y} * w.width + x] = WINDOW_TEXT_RGB;
        }
    }
    // the status line
    std::fill(w.canvas.begin() + static_cast<ptrdiff_t>(size_t{w.height} * w.width),
              w.canvas.end(), STATUS_BACKGROUND);
    char line[160];
    int n = 0;
    if (status.instructions_per_second >= 0) {
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%.1f M instr/s   ",
                           status.instructions_per_second / 1e6);
    }
    n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n),
                       "frame %llu   board time %.3f s", static_cast<unsigned long long>(status.frame),
                       static_cast<double>(status.board_time_us) / 1e6);
    if (status.note != nullptr && n > 0 && static_cast<size_t>(n) < sizeof line) {
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "   %s", status.note);
    }
    draw_text(w, CELL_W, w.height, line, WINDOW_TEXT_RGB, w.height + WINDOW_STATUS_HEIGHT);
}

void send_key(Window& w, const SDL_KeyboardEvent& key, bool pressed) {
    const auto usage = static_cast<uint32_t>(key.keysym.scancode);
    if (usage == USB_KEY_LEFT_CTRL) {
        w.ctrl_left = pressed;
    } else if (usage == USB_KEY_RIGHT_CTRL) {
        w.ctrl_right = pressed;
    }
    if (usage == USB_KEY_T && w.debug_key) {
        if (pressed && (w.ctrl_left || w.ctrl_right)) {
            w.t_is_debug = true;
            w.debug_key();
            return;
        }
        if (w.t_is_debug) {
            // the release of a debug key is not the board's either
            if (!pressed) {
                w.t_is_debug = false;
            }
            return;
        }
    }
    const std::vector<uint8_t> codes = ps2_key_codes(usage, pressed);
    if (!codes.empty()) {
        ps2_type(0, codes);
    }
}

} // namespace

bool window_built() {
    return true;
}

bool window_open(const char* title, std::string& error) {
    Window& w = win();
    if (w.window != nullptr) {
        error = "the window is open already";
        return false;
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((driver == nullptr || *driver == '\0') && (x11 == nullptr || *x11 == '\0') &&
        (wayland == nullptr || *wayland == '\0')) {
        error = "--window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    if (!load_sdl(error)) {
        return false;
    }
    // once per process: SDL's quit unloads the display libraries it loaded,
    // and what they keep would be lost with them
    static bool video_up = false;
    if (!video_up) {
        // the surface is drawn in host memory; no renderer behind it, so the
        // window is made once and no GL library is loaded
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open a window: ") + sdl.GetError();
            return false;
        }
        video_up = true;
    }
    uint32_t width = 0, height = 0, rate = 0;
    video_mode(width, height, rate);
    w = Window{};
    w.window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                static_cast<int>(width > 0 ? width : 1),
                                static_cast<int>((height > 0 ? height : 1) + WINDOW_STATUS_HEIGHT),
                                0);
    if (w.window == nullptr) {
        error = std::string("cannot open a window: ") + sdl.GetError();
        window_close();
        return false;
    }
    fit(w);
    window_refresh(WindowStatus{});
    return true;
}

void window_close() {
    Window& w = win();
    if (w.window != nullptr) {
        sdl.DestroyWindow(w.window);
        // its events are of no use to the next window
        sdl.PumpEvents();
        sdl.FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    w = Window{};
}

bool window_is_open() {
    return win().window != nullptr;
}

void window_refresh(const WindowStatus& status) {
    Window& w = win();
    if (w.window == nullptr) {
        return;
    }
    w.last_refresh = Clock::now();
    fit(w);
    compose(w, status);
    SDL_Surface* s = sdl.GetWindowSurface(w.window);
    if (s == nullptr) {
        return;
    }
    const int height = static_cast<int>(w.height + WINDOW_STATUS_HEIGHT);
    if (s->w != static_cast<int>(w.width) || s->h != height) {
        return; // a resize still on its way
    }
    if (sdl.LockSurface(s) == 0) {
        sdl.ConvertPixels(static_cast<int>(w.width), height, SDL_PIXELFORMAT_XRGB8888,
                          w.canvas.data(), static_cast<int>(w.width * 4), s->format->format,
                          s->pixels, s->pitch);
        sdl.UnlockSurface(s);
    }
    sdl.UpdateWindowSurface(w.window);
}

bool window_refresh_due() {
    const Window& w = win();
    uint32_t width = 0, height = 0, rate = 0;
    video_mode(width, height, rate);
    const auto period = std::chrono::microseconds(1000000 / (rate > 0 ? rate : 60));
    return w.window != nullptr && Clock::now() - w.last_refresh >= period;
}

bool window_poll() {
    Window& w = win();
    if (w.window == nullptr) {
        return !w.closed;
    }
    SDL_Event e;
    while (sdl.PollEvent(&e) != 0) {
        switch (e.type) {
        case SDL_QUIT:
            w.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                w.closed = true;
            }
            break;
        case SDL_KEYDOWN:
            send_key(w, e.key, true);
            break;
        case SDL_KEYUP:
            send_key(w, e.key, false);
            break;
        default:
            break;
        }
    }
    return !w.closed;
}

void window_set_debug_key(std::function<void()> action) {
    win().debug_key = std::move(action);
}

bool window_surface(std::vector<uint32_t>& rgb, uint32_t& width, uint32_t& height) {
    Window& w = win();
    if (w.window == nullptr) {
        return false;
    }
    SDL_Surface* s = sdl.GetWindowSurface(w.window);
    if (s == nullptr || sdl.LockSurface(s) != 0) {
        return false;
    }
    width = static_cast<uint32_t>(s->w);
    height = static_cast<uint32_t>(s->h);
    rgb.assign(size_t{width} * height, 0);
    sdl.ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch,
                      SDL_PIXELFORMAT_XRGB8888, rgb.data(), static_cast<int>(width * 4));
    sdl.UnlockSurface(s);
    for (uint32_t& p : rgb) {
        p &= 0x00ffffffu;
    }
    return true;
}

#else // no SDL2: the programs say that the window is not there

bool window_built() {
    return false;
}

bool window_open(const char*, std::string& error) {
    error = "--window is not available: built without SDL2 (Debian package libsdl2-dev)";
    return false;
}

void window_close() {}
bool window_is_open() {
    return false;
}
void window_refresh(const WindowStatus&) {}
bool window_refresh_due() {
    return false;
}
bool window_poll() {
    return true;
}
void window_set_debug_key(std::function<void()>) {}
bool window_surface(std::vector<uint32_t>&, uint32_t&, uint32_t&) {
    return false;
}

#endif

} // namespace sim
