// The board programs as linked: every soft-float routine the project's
// soft-float module provides comes from that module, in each program, and
// none of the compiler support library's versions of them is linked (the
// link maps of the board build and the programs' symbol tables).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/image/emu_run.h"
#include "board/softfloat/routines.h"

namespace {

const std::string kBoardDir = MICROREYES_BOARD_DIR;
const char* const kPrograms[] = {"microreyes-board", "board-test", "board-debug"};

// the module's routines under their board names (the square root's the C
// library's)
const char* const kRoutines[] = {SOFTFLOAT_ROUTINE_LIST(SF_LIST_BOARD_NAME)};

struct Range {
    unsigned long begin, end;
};

// The members the linker took from the support library ("lib.a(member.o)"
// lines at the start of a line of the map's archive section), and the text
// sections of the soft-float module's objects.
struct LinkMap {
    std::vector<std::string> support_members;
    std::vector<Range> softfloat_text;
};

LinkMap read_map(const std::string& text) {
    LinkMap m;
    std::istringstream s(text);
    std::string line;
    const std::string lib = "libboardgcc.a(";
    while (std::getline(s, line)) {
        const size_t at = line.find(lib);
        if (line.compare(0, 1, "/") == 0 && at != std::string::npos &&
            line.find(' ') == std::string::npos) {
            const size_t from = at + lib.size();
            m.support_members.push_back(line.substr(from, line.find(')', from) - from));
        }
        unsigned long address = 0, size = 0;
        char file[400];
        if (line.find("/src/board/softfloat/") != std::string::npos &&
            std::sscanf(line.c_str(), " .text 0x%lx 0x%lx %399s", &address, &size, file) == 3) {
            m.softfloat_text.push_back({address, address + size});
        }
    }
    return m;
}

class BoardLink : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (std::system("mips-linux-gnu-nm --version >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "mips-linux-gnu-nm not found (Debian package binutils-mips-linux-gnu)";
        }
        if (!file_exists(elf())) {
            GTEST_SKIP() << elf() << " is missing: build it with make board";
        }
    }
    std::string elf() const { return kBoardDir + "/" + GetParam() + ".elf"; }
    std::string map() const { return kBoardDir + "/" + GetParam() + ".map"; }
};

TEST_P(BoardLink, NoSupportLibraryVersionOfAModuleRoutine) {
    const LinkMap m = read_map(read_file(map()));
    ASSERT_FALSE(m.support_members.empty()) << map() << ": no support library member found";
    const std::set<std::string> routines(std::begin(kRoutines), std::end(kRoutines));
    for (const std::string& member : m.support_members) {
        const std::string base = member.substr(0, member.rfind('.'));
        EXPECT_EQ(routines.count("__" + base), 0u) << GetParam() << " links " << member;
        // none of the library's soft-float routines at all (addsf3.o,
        // floatundidf.o): only its 64-bit integer ones (_muldi3.o)
        EXPECT_TRUE(base.find("sf") == std::string::npos && base.find("df") == std::string::npos)
            << GetParam() << " links the support library's soft-float routine " << member;
    }
}

TEST_P(BoardLink, EveryRoutineLiesInTheModulesCode) {
    const LinkMap m = read_map(read_file(map()));
    ASSERT_FALSE(m.softfloat_text.empty()) << map() << ": the soft-float objects are not linked";
    std::istringstream nm(shell_output("mips-linux-gnu-nm --defined-only '" + elf() + "'"));
    std::set<std::string> inside;
    unsigned long address = 0;
    std::string type, name;
    while (nm >> std::hex >> address >> type >> name) {
        for (const Range& r : m.softfloat_text) {
            if (address >= r.begin && address < r.end && (type == "T" || type == "t")) {
                inside.insert(name);
            }
        }
    }
    for (const char* routine : kRoutines) {
        EXPECT_EQ(inside.count(routine), 1u) << GetParam() << ": " << routine;
    }
}

// The same tree gives the same image wherever it is checked out: no build
// path (newlib's assert strings held them) is in it.
TEST_P(BoardLink, NoCheckoutPathInTheImage) {
    const size_t build = kBoardDir.rfind("/build/");
    const std::string root =
        kBoardDir.substr(0, build == std::string::npos ? kBoardDir.size() : build);
    const std::string image = read_file(elf());
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.find(root + "/"), std::string::npos) << GetParam() << " holds " << root;
}

INSTANTIATE_TEST_SUITE_P(Programs, BoardLink, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<const char*>& i) {
                             std::string n;
                             for (const char* c = i.param; *c != '\0'; ++c) {
                                 n += *c == '-' ? '_' : *c;
                             }
                             return n;
                         });

} // namespace
