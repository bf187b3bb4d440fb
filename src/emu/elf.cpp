// ELF loader of the board emulator: the header, program and section tables
// of a 32-bit big-endian MIPS executable, each field read by its offset so
// that no host structure layout or byte order is assumed.
#include "emu/elf.h"

#include <cstdio>
#include <cstring>

#include "emu/emu.h"
#include "board/sim/sim.h"

namespace sim {
namespace {

// Turns an executable's bytes into a program in board memory in two stages: elf_parse checks them
// and fills an ElfImage, and elf_load copies the segments, so a refused file leaves the board
// untouched. elf_load checks nothing itself; it needs an image elf_parse accepted together with
// the same bytes, because segments hold only offsets into them. Bad headers, segments or entry
// points refuse the file, while a bad symbol table only leaves names out. elf_symbol and
// elf_function then search the parsed names without needing the bytes.
constexpr uint8_t ELFCLASS32 = 1;
constexpr uint8_t ELFDATA2MSB = 2;
constexpr uint16_t ET_EXEC = 2;
constexpr uint16_t EM_MIPS = 8;
constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t SHT_SYMTAB = 2;
constexpr uint32_t EHDR_SIZE = 52;
constexpr uint32_t PHDR_SIZE = 32;
constexpr uint32_t SHDR_SIZE = 40;
constexpr uint32_t SYM_SIZE = 16;

struct Reader {
    const std::vector<uint8_t>& b;
    // The sum is 64-bit so that 32-bit fields from the file cannot wrap: offset 0xFFFFFFF0 with
    // size 0x20 gives 0x100000010 and fails. u16 and u32 check nothing, so their range must have
    // passed here first.
    bool has(uint64_t off, uint64_t n) const { return off + n <= b.size(); }
    uint16_t u16(uint64_t off) const { return static_cast<uint16_t>(b[off] << 8 | b[off + 1]); }
    uint32_t u32(uint64_t off) const {
        return uint32_t{b[off]} << 24 | uint32_t{b[off + 1]} << 16 | uint32_t{b[off + 2]} << 8 |
               uint32_t{b[off + 3]};
    }
};

// The end is exclusive and may equal RAM_END; the 64-bit sum keeps a huge size from wrapping to a
// small end.
bool in_memory(uint32_t addr, uint32_t size) {
    return addr >= RAM_BASE && uint64_t{addr} + size <= RAM_END;
}

// The symbol table, if the section headers are sound; a broken one is
// ignored (symbols are a convenience, the segments are what runs).
void read_symbols(const Reader& r, ElfImage& image) {
    const uint32_t shoff = r.u32(32);
    const uint16_t shentsize = r.u16(46);
    const uint16_t shnum = r.u16(48);
    // Entries may be larger than the 40 bytes used here, as the loops step by the file's own entry
    // size.
    if (shoff == 0 || shnum == 0 || shentsize < SHDR_SIZE ||
        !r.has(shoff, uint64_t{shnum} * shentsize)) {
        return;
    }
    for (uint32_t i = 0; i < shnum; ++i) {
        const uint64_t sh = shoff + uint64_t{i} * shentsize;
        if (r.u32(sh + 4) != SHT_SYMTAB) {
            continue;
        }
        const uint32_t off = r.u32(sh + 16);
        const uint32_t size = r.u32(sh + 20);
        const uint32_t link = r.u32(sh + 24);
        // The link is the index of the section holding the names, so it must be in range before
        // that header is read.
        if (link >= shnum || !r.has(off, size)) {
            return;
        }
        const uint64_t strsh = shoff + uint64_t{link} * shentsize;
        const uint32_t stroff = r.u32(strsh + 16);
        const uint32_t strsize = r.u32(strsh + 20);
        if (!r.has(stroff, strsize)) {
            return;
        }
        // A partial entry at the end is ignored: size 40 gives entries at 0 and 16.
        for (uint32_t s = 0; s + SYM_SIZE <= size; s += SYM_SIZE) {
            const uint32_t name = r.u32(off + s);
            // Besides skipping unnamed symbols, this keeps strsize - name below from wrapping.
            if (name == 0 || name >= strsize) {
                continue;
            }
            const char* text = reinterpret_cast<const char*>(r.b.data() + stroff + name);
            const size_t len = strnlen(text, strsize - name);
            if (len == strsize - name) {
                continue; // not terminated inside the table
            }
            // emplace keeps the first value when a name occurs again.
            image.symbols.emplace(std::string(text, len), r.u32(off + s + 4));
        }
        return;
    }
}

} // namespace

bool elf_parse(const std::vector<uint8_t>& bytes, ElfImage& image, std::string& error) {
    image = ElfImage{};
    const Reader r{bytes};
    // The literal is split because \x7fE would be read as one hex escape.
    if (!r.has(0, 4) || std::memcmp(bytes.data(),
                                    "\x7f"
                                    "ELF",
                                    4) != 0) {
        error = "not an ELF file";
        return false;
    }
    if (!r.has(0, EHDR_SIZE)) {
        error = "truncated ELF header";
        return false;
    }
    if (bytes[4] != ELFCLASS32) {
        error = "not a 32-bit ELF file";
        return false;
    }
    // This must precede the 16- and 32-bit fields, which Reader takes as big-endian.
    if (bytes[5] != ELFDATA2MSB) {
        error = "not big-endian";
        return false;
    }
    if (r.u16(18) != EM_MIPS) {
        error = "not a MIPS program";
        return false;
    }
    if (r.u16(16) != ET_EXEC) {
        error = "not an executable";
        return false;
    }
    image.entry = r.u32(24);
    const uint32_t phoff = r.u32(28);
    const uint16_t phentsize = r.u16(42);
    const uint16_t phnum = r.u16(44);
    if (phnum > 0 && (phentsize < PHDR_SIZE || !r.has(phoff, uint64_t{phnum} * phentsize))) {
        error = "truncated program header table";
        return false;
    }
    for (uint32_t i = 0; i < phnum; ++i) {
        const uint64_t ph = phoff + uint64_t{i} * phentsize;
        if (r.u32(ph) != PT_LOAD) {
            continue;
        }
        ElfSegment seg;
        seg.offset = r.u32(ph + 4);
        seg.vaddr = r.u32(ph + 8);
        seg.filesz = r.u32(ph + 16);
        seg.memsz = r.u32(ph + 20);
        // elf_load subtracts filesz from memsz, which would wrap if the file part were larger.
        if (seg.filesz > seg.memsz || !r.has(seg.offset, seg.filesz)) {
            error = "truncated segment";
            return false;
        }
        // An empty segment is dropped before the address check, so its address does not matter.
        if (seg.memsz == 0) {
            continue;
        }
        if (!in_memory(seg.vaddr, seg.memsz)) {
            char text[96];
            std::snprintf(text, sizeof text, "segment at %08X (%u bytes) outside board memory",
                          seg.vaddr, seg.memsz);
            error = text;
            return false;
        }
        image.segments.push_back(seg);
    }
    if (image.segments.empty()) {
        error = "no loadable segment";
        return false;
    }
    if (!in_memory(image.entry, 4) || (image.entry & 3) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "entry point %08X outside board memory", image.entry);
        error = text;
        return false;
    }
    bool entry_loaded = false;
    for (const ElfSegment& seg : image.segments) {
        // Only the file part counts: with vaddr 0x40000000 and filesz 0x100, entry 0x400000FC
        // passes and 0x40000100 does not. Comparing first keeps the subtraction from wrapping.
        entry_loaded =
            entry_loaded || (image.entry >= seg.vaddr && image.entry - seg.vaddr < seg.filesz);
    }
    if (!entry_loaded) {
        char text[64];
        std::snprintf(text, sizeof text, "entry point %08X outside every segment", image.entry);
        error = text;
        return false;
    }
    read_symbols(r, image);
    return true;
}

void elf_load(const std::vector<uint8_t>& bytes, const ElfImage& image) {
    for (const ElfSegment& seg : image.segments) {
        auto* dst = static_cast<uint8_t*>(mem_pointer(seg.vaddr));
        std::memcpy(dst, bytes.data() + seg.offset, seg.filesz);
        // a zero part may be as large as board memory: cleared without
        // committing the host memory it would take to write it
        mem_clear(seg.vaddr + seg.filesz, seg.memsz - seg.filesz);
        // The range includes the zeroed part. emu_reset drops all ranges, so it has to run before
        // this, not after.
        emu_add_image_range(seg.vaddr, seg.vaddr + seg.memsz);
    }
}

bool elf_symbol(const ElfImage& image, const std::string& name, uint32_t& value) {
    auto it = image.symbols.find(name);
    if (it == image.symbols.end()) {
        return false;
    }
    value = it->second;
    return true;
}

bool elf_function(const ElfImage& image, const std::string& name, uint32_t& value) {
    if (elf_symbol(image, name, value)) {
        return true;
    }
    // "ImageFree" gives "_Z9ImageFree", which matches "_Z9ImageFreeP5Image" but not
    // "_Z12ImageFreeAll".
    const std::string prefix = "_Z" + std::to_string(name.size()) + name;
    // The map is sorted, so names sharing the prefix are adjacent and the scan ends at the first
    // that differs; among overloads the first in string order wins.
    for (auto it = image.symbols.lower_bound(prefix);
         it != image.symbols.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        // the length in front of the name makes the prefix exact; the
        // parameter types follow it
        if (it->first.size() > prefix.size()) {
            value = it->second;
            return true;
        }
    }
    return false;
}

} // namespace sim
