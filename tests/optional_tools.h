// Paths of the optional tools some tests need, as found when the build was
// configured (empty where a tool is missing or the build hides the optional
// tools). Every such test builds everywhere and skips at run time, naming the
// Debian package that brings the tool.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tools {

inline const std::string mips_as = MICROREYES_TOOL_MIPS_AS;
inline const std::string mips_ld = MICROREYES_TOOL_MIPS_LD;
inline const std::string mips_objdump = MICROREYES_TOOL_MIPS_OBJDUMP;
inline const std::string mips_nm = MICROREYES_TOOL_MIPS_NM;
inline const std::string mips_gxx = MICROREYES_TOOL_MIPS_GXX;
inline const std::string qemu_mips = MICROREYES_TOOL_QEMU_MIPS;

// the MIPS test programs of tests/board/asm are assembled at build time with
// binutils' assembler and linker
inline bool have_asm_programs() { return !mips_as.empty() && !mips_ld.empty(); }

} // namespace tools

#define REQUIRE_TOOL(path, package)                                                                \
    do {                                                                                           \
        if ((path).empty())                                                                        \
            GTEST_SKIP() << #path " is missing (Debian package " package ")";                      \
    } while (0)

#define REQUIRE_ASM_PROGRAMS()                                                                     \
    do {                                                                                           \
        if (!tools::have_asm_programs())                                                           \
            GTEST_SKIP() << "mips-linux-gnu-as/ld are missing (Debian package "                    \
                            "binutils-mips-linux-gnu): the MIPS test programs were not built";     \
    } while (0)
