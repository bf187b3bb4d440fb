// The post-link check of board images: assembled snippets with binutils'
// MIPS assembler (found at configure time), checked by the host tool, which
// must pass MIPS-I code and the board's cache operations and reject later
// instructions, coprocessors the board lacks, floating point and load-use
// hazards.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "../optional_tools.h"
#include "../program_run.h"

namespace {

struct CheckCase {
    const char* name;
    const char* source; // assembler text of the executable section
    int status;         // the tool's exit status
    const char* reason; // in its report, for a rejected snippet
};

constexpr CheckCase kCases[] = {
    {"MipsOneCode",
     "addu $2,$3,$4\n lw $5,4($6)\n jr $31\n nop\n mfc0 $8,$12\n nop\n addu $2,$8,$5\n rfe\n"
     " syscall\n",
     0, ""},
    // an unaligned pair, a load overwritten in its delay slot, a load in the
    // delay slot of a jump followed by what the jump skips
    {"LoadsWithoutHazards",
     "lwl $2,0($4)\n lwr $2,3($4)\n nop\n lw $3,0($4)\n li $3,1\n j 1f\n lw $5,0($4)\n"
     " addu $6,$5,$5\n1: nop\n",
     0, ""},
    {"LoadUse", "lw $5,4($6)\n addu $2,$5,$4\n", 1, "load-use hazard: a1 loaded at"},
    {"LoadUseByAStore", "lbu $5,0($6)\n sb $2,0($5)\n", 1, "load-use hazard"},
    {"LoadUseAfterAReturn", "lw $31,0($29)\n jr $31\n nop\n", 1, "load-use hazard"},
    {"LoadUseOfACoprocessorMove", "mfc0 $26,$14\n jr $26\n rfe\n", 1, "load-use hazard"},
    {"LoadUseAtTheBranchTarget", "b 1f\n lw $5,0($6)\n nop\n1: addu $2,$5,$5\n", 1,
     "load-use hazard"},
    {"LoadLinked", ".set mips2\n ll $2,0($4)\n", 1, "not MIPS-I"},
    {"StoreConditional", ".set mips2\n sc $2,0($4)\n", 1, "not MIPS-I"},
    {"Prefetch", ".set mips4\n pref 0,0($4)\n", 1, "not MIPS-I"},
    {"CoprocessorTwo", ".word 0x48000000\n", 1, "no such coprocessor"},
    {"CoprocessorThreeStore", ".word 0xec820000\n", 1, "no such coprocessor"},
    {"CoprocessorTwoStore", ".word 0xe8820000\n", 1, "no such coprocessor"},
    {"MoveFromCoprocessorZeroWithSelect", ".set mips32\n mfc0 $8,$12,1\n", 1, "not MIPS-I"},
    {"MoveToCoprocessorZeroWithSelect", ".set mips32\n mtc0 $8,$12,2\n", 1, "not MIPS-I"},
    {"JumpWithHazardBarrier", ".set mips32r2\n jr.hb $31\n nop\n", 1, "not MIPS-I"},
    {"BoardCacheOperations", ".word 0x42000020\n .word 0x42000023\n", 0, ""},
    {"BranchLikely", ".set mips2\n beql $2,$3,1f\n nop\n1: nop\n", 1, "not MIPS-I"},
    {"Trap", ".set mips2\n teq $2,$3\n", 1, "not MIPS-I"},
    {"Sync", ".set mips2\n sync\n", 1, "not MIPS-I"},
    {"Mips32Multiply", ".set mips32\n mul $2,$3,$4\n", 1, "not MIPS-I"},
    {"OtherCoprocessorZeroFunction", ".word 0x42000030\n", 1, "not MIPS-I"},
    {"FloatArithmetic", ".set hardfloat\n add.d $f0,$f2,$f4\n", 1, "floating point"},
    {"FloatLoad", ".set hardfloat\n lwc1 $f0,0($4)\n", 1, "floating point"},
    {"FloatMove", ".set hardfloat\n mtc1 $4,$f0\n", 1, "floating point"},
    {"FloatBranch", ".set hardfloat\n bc1t 1f\n nop\n1: nop\n", 1, "floating point"},
};

class ImageCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ImageCheck, JudgesTheExecutableSections) {
    REQUIRE_TOOL(tools::mips_as, "binutils-mips-linux-gnu");
    const CheckCase c = GetParam();
    const std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    // data in a section that is not executable is not looked at
    write_file(dir + "/t.s",
               std::string(".data\n .word 0x46220000\n.text\n.set noreorder\n") + c.source);
    ASSERT_EQ(shell_status(tools::mips_as + " -EB -march=mips1 -mno-shared -o " + dir + "/t.o " +
                           dir + "/t.s 2> " + dir + "/as.txt"),
              0)
        << read_file(dir + "/as.txt");
    const int status = shell_status(std::string(MICROREYES_IMAGECHECK_TOOL) + " " + dir +
                                    "/t.o > " + dir + "/out.txt 2>&1");
    const std::string out = read_file(dir + "/out.txt");
    EXPECT_EQ(status, c.status) << out;
    if (c.status != 0) {
        EXPECT_NE(out.find(std::string("(") + c.reason), std::string::npos) << out;
    } else {
        EXPECT_NE(out.find("all MIPS-I, no floating point, no load-use hazards"), std::string::npos)
            << out;
    }
    // a verdict that did not arrive is no success
    if (c.status == 0) {
        EXPECT_EQ(shell_status(std::string(MICROREYES_IMAGECHECK_TOOL) + " " + dir +
                               "/t.o > /dev/full 2> " + dir + "/err.txt"),
                  1);
        EXPECT_EQ(
            read_file(dir + "/err.txt").rfind("microreyes-imagecheck: cannot write output: ", 0),
            0u);
    }
    shell_status("rm -rf " + shell_quoted(dir));
}

INSTANTIATE_TEST_SUITE_P(Snippets, ImageCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(ImageCheckFile, RejectsWhatIsNoBigEndianMipsElfFile) {
    const std::string check = std::string(MICROREYES_IMAGECHECK_TOOL) + " " +
                              MICROREYES_IMAGECHECK_TOOL + " > /dev/null 2>&1";
    const int rc = system(check.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 2);
    // only regular files are read whole
    for (const char* path : {"/dev/zero", "/tmp"}) {
        const std::string dev = std::string(MICROREYES_IMAGECHECK_TOOL) + " " + path + " 2>&1";
        FILE* p = popen(dev.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[256] = {};
        const bool got = fgets(line, sizeof line, p) != nullptr;
        const int dev_rc = pclose(p);
        EXPECT_TRUE(got);
        EXPECT_EQ(std::string(line), std::string("microreyes-imagecheck: cannot read ") + path +
                                         ": not a regular file\n");
        ASSERT_TRUE(WIFEXITED(dev_rc));
        EXPECT_EQ(WEXITSTATUS(dev_rc), 2);
    }
}

} // namespace
