// The soft-float routines as the board runs them: the board test program
// runs every routine over the edge pairs and a stream of random operands on
// the board emulator and prints a digest of each stream; the host computes
// the same streams with its hardware floating point, and every digest must
// agree. A shorter run than the host-compiled routines' test, but of the
// code the board executes, linked as in the board's programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "board/image/emu_run.h"
#include "board/softfloat/routines.h"
#include "board/softfloat_cases.h"

namespace {

const std::string kImage = std::string(MICROREYES_BOARD_DIR) + "/board-test.elf";
const std::string kEmu = MICROREYES_EMU;
// random operands (pairs) per routine: some 470 M emulated instructions
constexpr unsigned kRandom = 20000;

std::vector<std::string> lines_without_cr(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

TEST(BoardSoftFloat, RoutinesOnTheEmulatorGiveTheHostsHardwareResults) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the reference is the x86-64 host's SSE arithmetic";
#else
    const std::string missing = emu_run_missing(kEmu, kImage);
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    const RunResult r = emu_run_with_input(
        dir, kEmu, kImage, "softfloat\n" + std::to_string(kRandom) + "\n", 2000000000);
    system(("rm -rf " + shell_quoted(dir)).c_str());
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000) << r.err.substr(0, 2000);

    std::vector<std::string> want;
    sfcases::all_streams<sfcases::Hardware>(
        kRandom, [&want](const char* name, sfcases::StreamDigest d) {
            char line[96];
            snprintf(line, sizeof line, "%s %016llx %016llx", name,
                     static_cast<unsigned long long>(d.edges),
                     static_cast<unsigned long long>(d.random));
            want.push_back(line);
        });
    const char* const routines[] = {SOFTFLOAT_ROUTINE_LIST(SF_LIST_NAME)};
    ASSERT_EQ(want.size(), std::size(routines));

    // the program's greeting, the case name and the count echoed, then the digests
    const std::vector<std::string> all = lines_without_cr(r.out);
    ASSERT_EQ(all.size(), want.size() + 3) << r.out;
    EXPECT_EQ(all[1], "softfloat");
    EXPECT_EQ(all[2], std::to_string(kRandom));
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string& got = all[i + 3];
        const std::string name = want[i].substr(0, want[i].find(' '));
        EXPECT_EQ(got, want[i]) << name << " (edge stream, then random stream)";
    }
#endif
}

} // namespace
