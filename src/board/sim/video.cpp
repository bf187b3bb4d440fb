// Video interface model: the character screen (8 x 16 cells over the screen
// resolution), the control and cursor registers, the screen-information
// register and the two frame-buffer addresses whose store it scans out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "board/regs.h"
#include "board/sim/devices.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

// A store handed over at its release: the bytes from the shown address to
// the block's end, and the mode at that moment.
struct KeptStore {
    std::unique_ptr<void, FreeBlock> block;
    const uint8_t* from = nullptr;
    size_t bytes = 0;
    uint32_t width = 0, height = 0;
};

struct Video {
    uint32_t width = 800, height = 600, rate = 60;
    uint32_t cols = 100, rows = 37;
    std::vector<uint8_t> cells = std::vector<uint8_t>(100 * 37, ' ');
    uint32_t col = 0, row = 0;
    uint32_t control = 0; // the stored bits, without ready and the commands
    uint32_t fb[2] = {0, 0};
    // the frame shown after its store was released, until repointed: a
    // copy, or the store itself when it was handed over
    std::optional<Frame> held;
    std::optional<KeptStore> kept;
    std::function<void(const Frame&)> release_hook;
    std::function<void()> release_notice;
    std::FILE* echo = nullptr;
    std::function<void(int, uint32_t)> fb_write_hook;
};

Video& video() {
    static Video v;
    return v;
}

void resize(Video& v) {
    v.cols = v.width / 8 > 0 ? v.width / 8 : 1;
    v.rows = v.height / 16 > 0 ? v.height / 16 : 1;
    v.cells.assign(size_t{v.cols} * v.rows, ' ');
    v.col = 0;
    v.row = 0;
}

void clear_line(Video& v, uint32_t row) {
    for (uint32_t c = 0; c < v.cols; ++c) {
        v.cells[size_t{row} * v.cols + c] = ' ';
    }
}

void next_row(Video& v) {
    if (v.row + 1 < v.rows) {
        ++v.row;
        return;
    }
    // scroll: every row moves up one, the last row is emptied
    v.cells.erase(v.cells.begin(), v.cells.begin() + v.cols);
    v.cells.insert(v.cells.end(), v.cols, ' ');
}

void put_char(Video& v, uint8_t c) {
    if (c == '\r') {
        v.col = 0;
        return;
    }
    if (c == '\n') {
        next_row(v);
        return;
    }
    if (v.col >= v.cols) {
        v.col = 0;
        next_row(v);
    }
    v.cells[size_t{v.row} * v.cols + v.col] = c;
    ++v.col;
}

// width x height words of the store at `addr`.
bool read_words(uint32_t addr, uint32_t width, uint32_t height, Frame& out) {
    uint32_t base = 0, size = 0;
    bool mapped = detail::memory_mapping_at(addr, base, size);
    bool ram = detail::memory_is_ram(addr);
    if (!mapped && !ram) {
        return false;
    }
    out.width = width;
    out.height = height;
    out.words.assign(size_t{width} * height, 0);
    // one copy of the bytes the store's memory holds (board memory is one
    // host region, a mapped object one block); words beyond it stay 0, as a
    // word-by-word read through the bus would give
    const uint32_t word_addr = addr & ~3u;
    const bool window = !memory_board_layout();
    const void* src = mem_pointer(word_addr);
    size_t copied = 0;
    if (src != nullptr) {
        size_t bytes = std::min<size_t>(mem_extent(word_addr), out.words.size() * 4);
        // a store in board memory that runs into the window of mapped objects
        // reads those through the bus from there on
        if (window && word_addr < MAP_WINDOW_BASE) {
            bytes = std::min<size_t>(bytes, MAP_WINDOW_BASE - word_addr);
        }
        std::memcpy(out.words.data(), src, bytes);
        copied = bytes / 4;
        if (memory_board_layout()) {
            // the emulator's memory holds big-endian bytes
            for (size_t i = 0; i < copied; ++i) {
                out.words[i] = __builtin_bswap32(out.words[i]);
            }
        }
    }
    if (src != nullptr && window && word_addr < MAP_WINDOW_BASE) {
        for (size_t i = copied; i < out.words.size(); ++i) {
            const uint64_t a = uint64_t{word_addr} + 4 * i;
            if (a >= RAM_END) {
                break;
            }
            detail::memory_read32(static_cast<uint32_t>(a), out.words[i]);
        }
    }
    return true;
}

bool read_store(const Video& v, Frame& out) {
    return read_words(v.fb[0], v.width, v.height, out);
}

// width x height words of a store handed over, from its shown address.
void read_kept_words(const KeptStore& k, uint32_t width, uint32_t height, Frame& out) {
    out.width = width;
    out.height = height;
    out.words.assign(size_t{width} * height, 0);
    // words beyond the block read as 0, as they did while it was mapped
    std::memcpy(out.words.data(), k.from, std::min(k.bytes, out.words.size() * 4));
}

void read_kept(const KeptStore& k, Frame& out) {
    read_kept_words(k, k.width, k.height, out);
}

} // namespace

bool video_read_picture(uint32_t addr, uint32_t width, uint32_t height, Frame& out) {
    if (width == 0 || height == 0 || uint64_t{width} * height > (uint64_t{1} << 28)) {
        return false;
    }
    const Video& v = video();
    // a store handed over at its release is no longer in the memory map
    if (v.kept && addr == v.fb[0]) {
        read_kept_words(*v.kept, width, height, out);
        return true;
    }
    return read_words(addr, width, height, out);
}

uint32_t video_store_address() {
    return video().fb[0];
}

bool video_snapshot(Frame& out) {
    Video& v = video();
    if ((v.control & board::VGA_CTRL_SHOW_FRAME) == 0) {
        return false;
    }
    if (v.kept) {
        read_kept(*v.kept, out);
        return true;
    }
    if (v.held) {
        out = *v.held;
        return true;
    }
    return read_store(v, out);
}

void video_set_release_hook(std::function<void(const Frame&)> hook) {
    video().release_hook = std::move(hook);
}

void video_set_release_notice(std::function<void()> notice) {
    video().release_notice = std::move(notice);
}

void video_echo(std::FILE* stream) {
    video().echo = stream;
}

void video_set_fb_write_hook(std::function<void(int, uint32_t)> hook) {
    video().fb_write_hook = std::move(hook);
}

std::string screen_text() {
    const Video& v = video();
    std::string text;
    for (uint32_t r = 0; r < v.rows; ++r) {
        std::string line(v.cells.begin() + static_cast<ptrdiff_t>(size_t{r} * v.cols),
                         v.cells.begin() + static_cast<ptrdiff_t>(size_t{r + 1} * v.cols));
        line.erase(line.find_last_not_of(' ') + 1);
        if (r > 0) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

uint32_t screen_columns() {
    return video().cols;
}
uint32_t screen_rows() {
    return video().rows;
}
uint32_t screen_cursor_col() {
    return video().col;
}
uint32_t screen_cursor_row() {
    return video().row;
}

void video_set_mode(uint32_t width, uint32_t height, uint32_t rate) {
    Video& v = video();
    v.width = width & 0xfff;
    v.height = height & 0xfff;
    v.rate = rate & 0xff;
    resize(v);
}

void video_mode(uint32_t& width, uint32_t& height, uint32_t& rate) {
    const Video& v = video();
    width = v.width;
    height = v.height;
    rate = v.rate;
}

namespace detail {

void video_reset() {
    video() = Video{};
    resize(video());
}

uint32_t video_read(uint32_t addr, bool& hit) {
    Video& v = video();
    hit = true;
    switch (addr) {
    case board::VGA_CONTROL:
        return v.control | board::VGA_CTRL_READY;
    case board::VGA_CURSOR_COL:
        return v.col;
    case board::VGA_CURSOR_ROW:
        return v.row;
    case board::VGA_SCREEN_INFO:
        return v.width | (v.height << 12) | (v.rate << 24);
    case board::VGA_FB_ADDR0:
        return v.fb[0];
    case board::VGA_FB_ADDR1:
        return v.fb[1];
    case board::VGA_CHAR:
        return 0;
    default:
        hit = addr >= board::VGA_BASE && addr < board::VGA_BASE + 0x20;
        return 0;
    }
}

bool video_write(uint32_t addr, uint32_t value) {
    Video& v = video();
    switch (addr) {
    case board::VGA_CONTROL:
        if (value & board::VGA_CTRL_CLEAR_SCREEN) {
            v.cells.assign(v.cells.size(), ' ');
        }
        if (value & board::VGA_CTRL_CLEAR_LINE) {
            clear_line(v, v.row);
        }
        // ready is the interface's own; the command bits act once
        v.control = value & ~(board::VGA_CTRL_READY | board::VGA_CTRL_CLEAR_SCREEN |
                              board::VGA_CTRL_CLEAR_LINE);
        return true;
    case board::VGA_CHAR:
        put_char(v, static_cast<uint8_t>(value & 0xff));
        if (v.echo != nullptr) {
            std::fputc(static_cast<int>(value & 0xff), v.echo);
        }
        return true;
    case board::VGA_CURSOR_COL:
        v.col = value < v.cols ? value : v.cols - 1;
        return true;
    case board::VGA_CURSOR_ROW:
        v.row = value < v.rows ? value : v.rows - 1;
        return true;
    case board::VGA_FB_ADDR0:
    case board::VGA_FB_ADDR1:
        if (v.fb_write_hook) {
            v.fb_write_hook(addr == board::VGA_FB_ADDR0 ? 0 : 1, value);
        }
        v.fb[addr == board::VGA_FB_ADDR0 ? 0 : 1] = value;
        v.held.reset();
        v.kept.reset();
        return true;
    default:
        return addr >= board::VGA_BASE && addr < board::VGA_BASE + 0x20;
    }
}

void video_object_released(uint32_t base, uint32_t size) {
    Video& v = video();
    if ((v.control & board::VGA_CTRL_SHOW_FRAME) == 0 || v.held || v.kept) {
        return;
    }
    if (v.fb[0] < base || v.fb[0] - base >= (size > 0 ? size : 1)) {
        return;
    }
    Frame f;
    if (!read_store(v, f)) {
        return;
    }
    v.held = std::move(f);
    if (v.release_hook) {
        v.release_hook(*v.held);
    }
    if (v.release_notice) {
        v.release_notice();
    }
}

bool video_object_handed_over(uint32_t base, uint32_t size, void* p) {
    Video& v = video();
    if ((v.control & board::VGA_CTRL_SHOW_FRAME) == 0 || v.held || v.kept) {
        return false;
    }
    const uint32_t from = v.fb[0] & ~3u;
    if (from < base || from - base >= (size > 0 ? size : 1)) {
        return false;
    }
    // nothing is copied: the screen goes on showing the block itself
    KeptStore k;
    k.block.reset(p);
    k.from = static_cast<const uint8_t*>(p) + (from - base);
    k.bytes = size - (from - base);
    k.width = v.width;
    k.height = v.height;
    v.kept = std::move(k);
    if (v.release_hook) {
        Frame f;
        read_kept(*v.kept, f);
        v.release_hook(f);
    }
    if (v.release_notice) {
        v.release_notice();
    }
    return true;
}

} // namespace detail
} // namespace sim
