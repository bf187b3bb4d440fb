// Board memory of the simulated board: one lazily committed host region for
// the board's RAM, and a window of the heap where host objects are mapped.
// Two layouts: the host build's (each word in host byte order, the mapping
// window) and the board's own for the emulator (big-endian bytes, no window).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "board/sim/devices.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

constexpr size_t RAM_SIZE = size_t{RAM_END} - RAM_BASE;

struct Mapping {
    const void* object;
    uint32_t size; // bytes of the object
    uint32_t slot; // bytes reserved in the window (16-byte multiple)
};

struct Memory {
    uint8_t* ram = nullptr;
    bool board_layout = false;
    std::map<uint32_t, Mapping> mappings; // by board address
    std::unordered_map<const void*, uint32_t> addresses;
};

Memory& mem() {
    static Memory m;
    if (m.ram == nullptr) {
        // reserved, not committed: pages appear (zero) as they are touched
        void* p = mmap(nullptr, RAM_SIZE, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            throw std::runtime_error("sim: cannot reserve board memory");
        }
        m.ram = static_cast<uint8_t*>(p);
    }
    return m;
}

void (*code_write_hook)(uint32_t addr) = nullptr;

bool in_window(uint32_t addr) {
    return !mem().board_layout && addr >= MAP_WINDOW_BASE && addr < MAP_WINDOW_END;
}

// A word as the board holds it: most significant byte first.
uint32_t load_be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
void store_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The mapping whose slot holds addr, or null.
const std::pair<const uint32_t, Mapping>* find_slot(uint32_t addr) {
    Memory& m = mem();
    auto it = m.mappings.upper_bound(addr);
    if (it == m.mappings.begin()) {
        return nullptr;
    }
    --it;
    if (addr - it->first < it->second.slot) {
        return &*it;
    }
    return nullptr;
}

} // namespace

void* mem_pointer(uint32_t addr) {
    if (in_window(addr)) {
        const auto* e = find_slot(addr);
        if (e == nullptr || addr - e->first >= e->second.size) {
            return nullptr;
        }
        // mapped objects are the program's own writable stores
        return const_cast<uint8_t*>(static_cast<const uint8_t*>(e->second.object)) +
               (addr - e->first);
    }
    if (addr >= RAM_BASE && addr < RAM_END) {
        return mem().ram + (addr - RAM_BASE);
    }
    return nullptr;
}

uint32_t mem_extent(uint32_t addr) {
    if (in_window(addr)) {
        const auto* e = find_slot(addr);
        if (e == nullptr || addr - e->first >= e->second.size) {
            return 0;
        }
        return e->second.size - (addr - e->first);
    }
    if (addr >= RAM_BASE && addr < RAM_END) {
        return RAM_END - addr;
    }
    return 0;
}

uint32_t mem_address(const void* p) {
    Memory& m = mem();
    const auto* b = static_cast<const uint8_t*>(p);
    if (b >= m.ram && b < m.ram + RAM_SIZE) {
        return RAM_BASE + static_cast<uint32_t>(b - m.ram);
    }
    for (const auto& [base, mp] : m.mappings) {
        const auto* o = static_cast<const uint8_t*>(mp.object);
        if (b >= o && b < o + mp.size) {
            return base + static_cast<uint32_t>(b - o);
        }
    }
    return 0;
}

void mem_clear(uint32_t addr, uint32_t size) {
    const uint64_t begin = std::max<uint64_t>(addr, RAM_BASE);
    const uint64_t end = std::min<uint64_t>(uint64_t{addr} + size, RAM_END);
    if (begin >= end) {
        return;
    }
    // offsets into the region, which starts on a page as RAM_BASE does
    uint8_t* const ram = mem().ram;
    const uint64_t from = begin - RAM_BASE, to = end - RAM_BASE;
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t first = (from + page - 1) / page * page;
    const uint64_t last = to / page * page;
    if (first >= last) {
        std::memset(ram + from, 0, to - from);
        return;
    }
    std::memset(ram + from, 0, first - from);
    // private anonymous pages read as zero again after this
    madvise(ram + first, last - first, MADV_DONTNEED);
    std::memset(ram + last, 0, to - last);
}

namespace detail {

void memory_reset() {
    Memory& m = mem();
    // private anonymous pages read as zero again after this
    madvise(m.ram, RAM_SIZE, MADV_DONTNEED);
    m.mappings.clear();
    m.addresses.clear();
    m.board_layout = false;
}

bool memory_is_ram(uint32_t addr) {
    return addr >= RAM_BASE && addr < RAM_END && !in_window(addr);
}

bool memory_read32(uint32_t addr, uint32_t& value) {
    addr &= ~3u;
    if (in_window(addr)) {
        value = 0;
        const auto* e = find_slot(addr);
        if (e != nullptr) {
            uint32_t off = addr - e->first;
            if (off < e->second.size) {
                uint32_t n = e->second.size - off < 4 ? e->second.size - off : 4;
                std::memcpy(&value, static_cast<const uint8_t*>(e->second.object) + off, n);
            }
        }
        return true;
    }
    if (addr >= RAM_BASE && addr < RAM_END) {
        const uint8_t* p = mem().ram + (addr - RAM_BASE);
        if (mem().board_layout) {
            value = load_be32(p);
        } else {
            std::memcpy(&value, p, 4);
        }
        return true;
    }
    return false;
}

bool memory_write32(uint32_t addr, uint32_t value) {
    addr &= ~3u;
    if (in_window(addr)) {
        void* p = mem_pointer(addr);
        if (p != nullptr) {
            const auto* e = find_slot(addr);
            uint32_t off = addr - e->first;
            uint32_t n = e->second.size - off < 4 ? e->second.size - off : 4;
            std::memcpy(p, &value, n);
        }
        return true;
    }
    if (addr >= RAM_BASE && addr < RAM_END) {
        uint8_t* p = mem().ram + (addr - RAM_BASE);
        if (mem().board_layout) {
            store_be32(p, value);
            // the emulator's decoded copy of this word, if any, is stale now
            if (code_write_hook != nullptr)
                code_write_hook(addr);
        } else {
            std::memcpy(p, &value, 4);
        }
        return true;
    }
    return false;
}

uint32_t memory_map(const void* p, uint32_t size) {
    Memory& m = mem();
    const auto* b = static_cast<const uint8_t*>(p);
    if (b >= m.ram && b < m.ram + RAM_SIZE) {
        // already in board memory: its address is its own
        return RAM_BASE + static_cast<uint32_t>(b - m.ram);
    }
    if (m.board_layout) {
        throw std::runtime_error("sim: host objects cannot be mapped into the board's layout");
    }
    auto known = m.addresses.find(p);
    if (known != m.addresses.end()) {
        Mapping& mp = m.mappings.at(known->second);
        if (size > mp.size && size <= mp.slot) {
            mp.size = size;
        }
        return known->second;
    }
    uint64_t slot = (uint64_t{size} + 15) & ~uint64_t{15};
    if (slot == 0) {
        slot = 16;
    }
    // first fit: the same sequence of maps and releases gives the same
    // addresses, and a store released and made again lands where it was
    uint64_t at = MAP_WINDOW_BASE;
    for (const auto& [base, mp] : m.mappings) {
        if (base - at >= slot) {
            break;
        }
        at = uint64_t{base} + mp.slot;
    }
    if (at + slot > MAP_WINDOW_END) {
        throw std::runtime_error("sim: the window for mapped objects is full");
    }
    auto addr = static_cast<uint32_t>(at);
    m.mappings[addr] = Mapping{p, size, static_cast<uint32_t>(slot)};
    m.addresses[p] = addr;
    return addr;
}

void memory_unmap(const void* p) {
    Memory& m = mem();
    auto known = m.addresses.find(p);
    if (known == m.addresses.end()) {
        return;
    }
    uint32_t addr = known->second;
    video_object_released(addr, m.mappings.at(addr).size);
    m.mappings.erase(addr);
    m.addresses.erase(known);
}

bool memory_hand_over(void* p) {
    Memory& m = mem();
    auto known = m.addresses.find(p);
    if (known == m.addresses.end()) {
        return false;
    }
    uint32_t addr = known->second;
    const bool kept = video_object_handed_over(addr, m.mappings.at(addr).size, p);
    m.mappings.erase(addr);
    m.addresses.erase(known);
    return kept;
}

bool memory_mapping_at(uint32_t addr, uint32_t& base, uint32_t& size) {
    const auto* e = find_slot(addr);
    if (e == nullptr) {
        return false;
    }
    base = e->first;
    size = e->second.size;
    return true;
}

void memory_set_code_write_hook(void (*hook)(uint32_t addr)) {
    code_write_hook = hook;
}

} // namespace detail

void memory_use_board_layout() {
    mem().board_layout = true;
}

bool memory_board_layout() {
    return mem().board_layout;
}

} // namespace sim
