// The board emulator's program loader (host build only): reads a 32-bit
// big-endian MIPS ELF executable, checks that its loadable segments fit in
// board memory, copies them there and finds symbols by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct ElfSegment {
    uint32_t vaddr = 0;
    uint32_t memsz = 0;  // bytes in memory; those past filesz are zero
    uint32_t filesz = 0; // bytes from the file
    uint32_t offset = 0; // where they are in the file
};

struct ElfImage {
    uint32_t entry = 0;
    std::vector<ElfSegment> segments;        // the PT_LOAD segments
    std::map<std::string, uint32_t> symbols; // from the symbol table, if any
};

// Parses `bytes` as a board executable. On failure returns false with a short
// reason in `error` ("not an ELF file", "not big-endian", ...).
bool elf_parse(const std::vector<uint8_t>& bytes, ElfImage& image, std::string& error);
// Copies the segments into board memory (zeroing what is past their file
// part) and registers them as the emulator's image ranges.
void elf_load(const std::vector<uint8_t>& bytes, const ElfImage& image);
// The value of a symbol; false when the image has none by that name.
bool elf_symbol(const ElfImage& image, const std::string& name, uint32_t& value);
// The address of a function by its source name: the plain (C) symbol, or
// else the first C++ function of that name at namespace scope, whatever its
// parameters (an Itanium-mangled "_Z<length><name>..." symbol).
bool elf_function(const ElfImage& image, const std::string& name, uint32_t& value);

} // namespace sim
