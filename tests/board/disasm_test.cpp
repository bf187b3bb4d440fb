// Tests of the instruction disassembler: worked examples, the options bits,
// the name tables, a comparison with binutils' MIPS objdump over a broad
// sample of MIPS-I words, and the microreyes-disasm host tool end to end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../optional_tools.h"
#include "board/disasm.h"
#include "board/opcodes.h"
#include "../program_run.h"

namespace {

// Everything one tdisasm call reports. target has two meanings: for jumps and branches it is the
// destination address, for loads and stores it is the sign-extended offset, so -4(sp) gives
// 0xfffffffc. base is a register number, 29 for sp.
struct Result {
    std::string text;
    int32_t cls;
    uint32_t used, target, base;
};

// Calls tdisasm with a fresh text buffer and copies the line into a std::string, so the result
// outlives the buffer. The three outputs start at 0xdeadbeef, so a table row that expects 0 passes
// only if tdisasm really stored that 0.
Result disasm(uint32_t pc, uint32_t word, uint8_t options = 0) {
    char text[TDIS_TEXT_SIZE];
    Result r{};
    // stale values must be reset
    r.used = r.target = r.base = 0xdeadbeef;
    r.cls = tdisasm(text, pc, word, options, &r.used, &r.target, &r.base);
    r.text = text;
    return r;
}

// Mask bit of general register n as the used output numbers them. n must stay below 32; the
// unsigned 1 keeps bit(31), the one for ra, well defined.
constexpr uint32_t bit(uint32_t n) {
    return 1u << n;
}

// Address at which most of the table words are decoded, and the expected targets depend on it. A
// branch counts words from PC + 4, so offset 0xffff (-1) lands on 0x40000100 again. A jump takes
// its top four bits from PC + 4 and the rest from its index times 4: index 0x100 gives 0x40000400.
// The row at 0x4ffffffc shows why PC itself will not do: the next address is 0x50000000, so the
// target is 0x50000400.
constexpr uint32_t PC = 0x40000100;

// One word and all it should produce. cls is 1 for j and jal, 2 for branches, 3 for jumps through
// a register, -1 for loads and stores with an offset(base) operand, and 0 for the rest. used
// covers the general registers that appear in the text, destinations included: move and li hide
// zero and leave bit 0 clear, while "or a0,a1,zero" sets it. Floating-point and coprocessor
// registers do not count.
struct Case {
    uint32_t pc, word;
    const char* text;
    int32_t cls;
    uint32_t used, target, base;
};

// expected values worked out by hand from the instruction encodings
const Case kCases[] = {
    {PC, 0x00000020, "nop", 0, 0, 0, 0},
    {PC, 0x00000000, "sll\tzero,zero,0", 0, bit(0), 0, 0},
    {PC, 0x00851021, "addu\tv0,a0,a1", 0, bit(2) | bit(4) | bit(5), 0, 0},
    {PC, 0x00801021, "move\tv0,a0", 0, bit(2) | bit(4), 0, 0},
    {PC, 0x00a02025, "or\ta0,a1,zero", 0, bit(0) | bit(4) | bit(5), 0, 0},
    {PC, 0x0085102a, "slt\tv0,a0,a1", 0, bit(2) | bit(4) | bit(5), 0, 0},
    {PC, 0x00051083, "sra\tv0,a1,2", 0, bit(2) | bit(5), 0, 0},
    {PC, 0x00851004, "sllv\tv0,a1,a0", 0, bit(2) | bit(4) | bit(5), 0, 0},
    {PC, 0x00851001, "spec01\tv0,a0,a1", 0, bit(2) | bit(4) | bit(5), 0, 0},
    {PC, 0x03e00008, "jr\tra", 3, bit(31), 0, 31},
    {PC, 0x0080f809, "jalr\tra,a0", 3, bit(4) | bit(31), 0, 4},
    {PC, 0x0000000c, "syscall", 0, 0, 0, 0},
    {PC, 0x0000000d, "break\t0", 0, 0, 0, 0},
    {PC, 0x0085000d, "break\t133", 0, 0, 0, 0},
    {PC, 0x0080004d, "break\t128,1", 0, 0, 0, 0},
    {PC, 0x00001010, "mfhi\tv0", 0, bit(2), 0, 0},
    {PC, 0x00400013, "mtlo\tv0", 0, bit(2), 0, 0},
    {PC, 0x00850018, "mult\ta0,a1", 0, bit(4) | bit(5), 0, 0},
    {PC, 0x2404002a, "li\ta0,42", 0, bit(4), 0, 0},
    {PC, 0x2004ffff, "li\ta0,-1", 0, bit(4), 0, 0},
    {PC, 0x3404ffff, "li\ta0,65535", 0, bit(4), 0, 0},
    {PC, 0x3804000f, "li\ta0,15", 0, bit(4), 0, 0},
    {PC, 0x3004000f, "andi\ta0,zero,0xf", 0, bit(0) | bit(4), 0, 0},
    {PC, 0x3084ff00, "andi\ta0,a0,0xff00", 0, bit(4), 0, 0},
    {PC, 0x34a40000, "ori\ta0,a1,0", 0, bit(4) | bit(5), 0, 0},
    {PC, 0x27bdffe0, "addiu\tsp,sp,-32", 0, bit(29), 0, 0},
    {PC, 0x2882000a, "slti\tv0,a0,10", 0, bit(2) | bit(4), 0, 0},
    {PC, 0x3c041000, "lui\ta0,0x1000", 0, bit(4), 0, 0},
    {PC, 0x1085ffff, "beq\ta0,a1,0x40000100", 2, bit(4) | bit(5), 0x40000100, 0},
    {PC, 0x1000ffff, "b.T\t0x40000100", 2, 0, 0x40000100, 0},
    {PC, 0x50000001, "b.N\t0x40000108", 2, 0, 0x40000108, 0},
    {PC, 0x54850002, "bnel\ta0,a1,0x4000010c", 2, bit(4) | bit(5), 0x4000010c, 0},
    {PC, 0x18800003, "blez\ta0,0x40000110", 2, bit(4), 0x40000110, 0},
    {PC, 0x0490fffe, "bltzal\ta0,0x400000fc", 2, bit(4), 0x400000fc, 0},
    {PC, 0x04850000, "bcond05\ta0,0x40000104", 2, bit(4), 0x40000104, 0},
    {PC, 0x08000100, "j\t0x40000400", 1, 0, 0x40000400, 0},
    {PC, 0x0fffffff, "jal\t0x4ffffffc", 1, 0, 0x4ffffffc, 0},
    {0x4ffffffc, 0x08000100, "j\t0x50000400", 1, 0, 0x50000400, 0},
    {PC, 0x8fa40010, "lw\ta0,16(sp)", -1, bit(4) | bit(29), 16, 29},
    {PC, 0xafbffffc, "sw\tra,-4(sp)", -1, bit(29) | bit(31), 0xfffffffc, 29},
    {PC, 0x80040000, "lb\ta0,0(zero)", -1, bit(0) | bit(4), 0, 0},
    {PC, 0xaba40010, "swl\ta0,16(sp)", -1, bit(4) | bit(29), 16, 29},
    {PC, 0xbba40013, "swr\ta0,19(sp)", -1, bit(4) | bit(29), 19, 29},
    {PC, 0xc7a40010, "lwc1\tf4,16(sp)", -1, bit(29), 16, 29},
    {PC, 0xe7a4fff0, "swc1\tf4,-16(sp)", -1, bit(29), 0xfffffff0, 29},
    {PC, 0xcba40010, "lwc2\ta0,sp,16", 0, bit(4) | bit(29), 0, 0},
    {PC, 0x60851234, "op60\ta1,a0,4660", 0, bit(4) | bit(5), 0, 0},
    {PC, 0x42000010, "c0\trfe", 0, 0, 0, 0},
    {PC, 0x42000006, "c0\ttlbwr", 0, 0, 0, 0},
    {PC, 0x42000003, "c0\tc0op3", 0, 0, 0, 0},
    {PC, 0x40046000, "mfc0\ta0,sr", 0, bit(4), 0, 0},
    {PC, 0x40846800, "mtc0\ta0,cause", 0, bit(4), 0, 0},
    {PC, 0x40042800, "mfc0\ta0,c0r5", 0, bit(4), 0, 0},
    {PC, 0x40c42800, "ctc0\ta0,r5", 0, bit(4), 0, 0},
    {PC, 0x44042800, "mfc1\ta0,f5", 0, bit(4), 0, 0},
    {PC, 0x4444f800, "cfc1\ta0,f31", 0, bit(4), 0, 0},
    {PC, 0x48842800, "mtc2\ta0,r5", 0, bit(4), 0, 0},
    {PC, 0x45010004, "bc1t.T\t0x40000114", 2, 0, 0x40000114, 0},
    {PC, 0x4100ffff, "bc0f.T\t0x40000100", 2, 0, 0x40000100, 0},
    {PC, 0x4d020000, "bc3f.N\t0x40000104", 2, 0, 0x40000104, 0},
    {PC, 0x4a000003, "cop2\tzero,s0,3", 0, bit(0) | bit(16), 0, 0},
    {PC, 0x46041000, "add.s\tf0,f2,f4", 0, 0, 0, 0},
    {PC, 0x46001007, "neg.s\tf0,f2,f0", 0, 0, 0, 0},
    {PC, 0x46201006, "mov.d\tf0,f2", 0, 0, 0, 0},
    {PC, 0x46801020, "cvt.s.w\tf0,f2", 0, 0, 0, 0},
    {PC, 0x4624103c, "c.lt.d\tf2,f4", 0, 0, 0, 0},
    {PC, 0x46a01000, "add.fmt5\tf0,f2,f0", 0, 0, 0, 0},
    {PC, 0x46041008, "fop08.s\tf0,f2,f4", 0, 0, 0, 0},
};

// Decodes each row with no option bits. The checks are EXPECT, so one bad row does not hide the
// others, and the trace names the word and address of the row that failed.
TEST(Disasm, Examples) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word << " at 0x" << c.pc);
        const Result r = disasm(c.pc, c.word);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.cls, c.cls);
        EXPECT_EQ(r.used, c.used);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.base, c.base);
    }
}

// A caller may want only the text and the class: null for all three outputs must change neither.
TEST(Disasm, OutputsMayBeNull) {
    char text[TDIS_TEXT_SIZE];
    EXPECT_EQ(tdisasm(text, PC, 0x8fa40010, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_STREQ(text, "lw\ta0,16(sp)");
}

// A word decoded with option bits set. used is the mask that should remain once the registers
// marked ".B" have dropped out of it.
struct OptionCase {
    uint32_t word;
    uint8_t options;
    const char* text;
    uint32_t used;
};

const OptionCase kOptionCases[] = {
    {0x00851021, 0x01, "addu.B\tv0.B,a0,a1", bit(4) | bit(5)},
    {0x00851021, 0x02, "addu.B\tv0.B,a0,a1", bit(4) | bit(5)},
    {0x00851021, 0x04, "addu\tv0,a0,a1.B", bit(2) | bit(4)},
    {0x00851021, 0x08, "addu\tv0,a0,a1.B", bit(2) | bit(4)},
    {0x00851021, 0x10, "addu\tv0,a0.B,a1", bit(2) | bit(5)},
    {0x00851021, 0x20, "addu\tv0,a0.B,a1", bit(2) | bit(5)},
    {0x00851021, 0x40, "D.addu\tv0,a0,a1", bit(2) | bit(4) | bit(5)},
    {0x00851021, 0x7f, "D.addu.B\tv0.B,a0.B,a1.B", 0},
    {0x00851021, 0x80, "addu\tv0,a0,a1", bit(2) | bit(4) | bit(5)},
    {0x00801021, 0x03, "move.B\tv0.B,a0", bit(4)},
    {0x00000020, 0x41, "D.nop.B", 0},
    {0x8fa40010, 0x0c, "lw\ta0.B,16(sp)", bit(29)},
    {0x8fa40010, 0x30, "lw\ta0,16(sp.B)", bit(4)},
    {0x2404002a, 0x4c, "D.li\ta0.B,42", 0},
    {0x03e00008, 0x30, "jr\tra.B", 0},
    {0x40046000, 0x0c, "mfc0\ta0.B,sr", 0},
    {0x1000ffff, 0x41, "D.b.T.B\t0x40000100", 0},
    {0x46041000, 0x7f, "D.add.s.B\tf0,f2,f4", 0},
};

// The bits work in pairs, and either bit of a pair is enough: 0x01 and 0x02 mark the mnemonic and
// rd, 0x04 and 0x08 mark rt, 0x10 and 0x20 mark rs. 0x40 puts "D." in front and 0x80 has no
// effect. For addu v0,a0,a1, option 0x10 prints a0.B and takes bit 4 out of the mask, leaving v0
// and a1. Floating-point registers get no mark even with 0x7f.
TEST(Disasm, OptionBits) {
    for (const OptionCase& c : kOptionCases) {
        // The cast to unsigned matters: a uint8_t would be streamed as a character, not as a
        // number.
        SCOPED_TRACE(testing::Message()
                     << std::hex << "word 0x" << c.word << " options 0x" << unsigned{c.options});
        const Result r = disasm(PC, c.word, c.options);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.used, c.used);
    }
    // the options change the text and the used mask, never the classification
    const Result lw = disasm(PC, 0x8fa40010, 0x7f);
    // With 0x7f the base register sp is marked and leaves the used mask, yet base must still
    // report 29 and target the offset 16.
    EXPECT_EQ(lw.cls, -1);
    EXPECT_EQ(lw.base, 29u);
    EXPECT_EQ(lw.target, 16u);
}

// Unnamed codes print as a placeholder, and each table spells the code in its own way. op shows
// the opcode in its place in the top byte of the word, in hex: 24 * 4 = 0x60. spec is octal, so 10
// becomes 12 and 63 becomes 77. bcond, fop and fmt are plain hex (35 is 23), and c0r and c0op are
// decimal.
TEST(Disasm, PlaceholderNames) {
    EXPECT_STREQ(op_name[24], "op60");
    EXPECT_STREQ(op_name[31], "op7c");
    EXPECT_STREQ(op_name[44], "opb0");
    EXPECT_STREQ(op_name[45], "opb4");
    EXPECT_STREQ(spec_name[1], "spec01");
    EXPECT_STREQ(spec_name[10], "spec12");
    EXPECT_STREQ(spec_name[14], "vcall");
    EXPECT_STREQ(spec_name[63], "spec77");
    EXPECT_STREQ(bcond_name[13], "bcond0d");
    EXPECT_STREQ(bcond_name[31], "bcond1f");
    EXPECT_STREQ(c0_reg[15], "c0r15");
    EXPECT_STREQ(c0_opname[63], "c0op63");
    EXPECT_STREQ(cop1_name[35], "fop23");
    EXPECT_STREQ(cop1_name[47], "fop2f");
    EXPECT_STREQ(fmt_name[15], "fmtf");
    // The first index picks a spelling of the general registers: 1 has the ".B" mark, 2 is r
    // followed by the number, 3 is $ followed by the number.
    EXPECT_STREQ(tdis_reg_names[1][30], "s8.B");
    EXPECT_STREQ(tdis_reg_names[2][31], "r31");
    EXPECT_STREQ(tdis_reg_names[3][7], "$7");
}

// Every named entry of the opcode list, encoded where the list puts it, is
// what the disassembler prints: a wrong table or code in the list, or a
// layout of the disassembler that reads the encoding otherwise, fails here.
TEST(Disasm, EveryEntryOfTheOpcodeListPrintsItsMnemonic) {
    // rs 1, rt 2, rd 3: no alias (li, move, b) applies
    constexpr uint32_t FIELDS = 1u << 21 | 2u << 16 | 3u << 11;
    // Builds a word for each named entry and compares what is printed with the entry's mnemonic.
    // For addu, code 33 in the SPECIAL table, the word is FIELDS | 33 = 0x00221821, which must
    // print addu before the tab.
    for (unsigned i = 0; i < mips::OPCODE_COUNT; ++i) {
        const mips::Opcode& e = mips::OPCODES[i];
        if (e.mnemonic == nullptr || e.isa == mips::GROUP) {
            continue;
        }
        uint32_t word = 0;
        std::string want = e.mnemonic;
        // Each table keeps its code in a different field of the word, so the case decides both
        // where e.code goes and which other fields must be set to reach that table.
        switch (e.table) {
        case mips::PRIMARY:
            word = uint32_t{e.code} << 26 | FIELDS;
            break;
        case mips::SPECIAL:
            word = FIELDS | e.code;
            break;
        // The code sits in the rt field here, so FIELDS cannot be used: its rt of 2 would be ORed
        // into the code.
        case mips::REGIMM:
            word = 1u << 26 | 1u << 21 | uint32_t{e.code} << 16;
            break;
        case mips::COP0RS:
            // rt 0: the branch on a false condition, not its likely form
            word = 0x10u << 26 | uint32_t{e.code} << 21 | 3u << 11;
            want += e.format == mips::BRANCHC ? ".T" : "";
            break;
        // These operations print as "c0", a tab and the name, so the expected string holds the tab
        // as well and is compared with the whole line below.
        case mips::COP0FN:
            word = 0x10u << 26 | 0x10u << 21 | e.code;
            want = "c0\t" + want;
            break;
        // Format 0x10 is single precision, which the disassembler adds to the mnemonic as ".s".
        case mips::COP1FN:
            word = 0x11u << 26 | 0x10u << 21 | e.code;
            want += ".s";
            break;
        }
        const std::string text = disasm(PC, word).text;
        // Cuts the line at the tab to leave the mnemonic. A line without operands has no tab; find
        // then returns npos and substr keeps the whole text.
        const std::string got = e.table == mips::COP0FN ? text : text.substr(0, text.find('\t'));
        EXPECT_EQ(got, want) << "entry " << i << ", word " << std::hex << word;
    }
}

// Small pseudo-random generator that advances the caller's state and returns it. The state must
// not start at zero, since zero maps to itself. Fixed seeds make a failure repeatable.
uint32_t xorshift(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Decodes 200000 pseudo-random words with all seven effective option bits on, which gives the
// longest lines. The limit checked is 64 characters, terminator not counted.
TEST(Disasm, LinesFitWellInsideTheBuffer) {
    uint32_t state = 0x12345678;
    for (int i = 0; i < 200000; ++i) {
        const uint32_t word = xorshift(state);
        // The spare 16 bytes take up a small overrun past TDIS_TEXT_SIZE, so that it shows as a
        // failed length check. The fill has no zero byte, so a terminator found in the buffer was
        // written by tdisasm and is not left over from the previous word.
        char text[TDIS_TEXT_SIZE + 16];
        std::memset(text, 'X', sizeof text);
        uint32_t used, target, base;
        // Clearing the two low bits turns the random word into an aligned address, so the printed
        // targets vary along with the instruction.
        tdisasm(text, word & ~3u, word, 0x7f, &used, &target, &base);
        ASSERT_LT(std::strlen(text), 64u) << std::hex << word;
    }
}

// ---------------------------------------------------------------------------
// comparison with binutils' objdump

class TempDir {
  public:
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // template. If it fails, path_ stays empty, and that is what ok() reports.
    TempDir() {
        std::string templ = testing::TempDir() + "disasm_test.XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr) {
            path_ = buf.data();
        }
    }
    // Removes the directory with everything the test put in it. The error_code overload is used so
    // that a failed removal does not throw out of a destructor.
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }
    // The object owns its directory: a copy would delete it while the other object still relied on
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // Check ok() first: with an empty path_ the result would be "/name", at the root of the file
    // system.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes each word with its most significant byte first, whatever the byte order of the host:
// 0x00851021 becomes 00 85 10 21. This matches the -EB given to objdump and the order in which the
// host tool reads words. An empty vector still creates the file.
void write_words(const std::string& path, const std::vector<uint32_t>& words) {
    std::ofstream out(path, std::ios::binary);
    for (uint32_t w : words) {
        const char bytes[4] = {static_cast<char>(w >> 24), static_cast<char>(w >> 16),
                               static_cast<char>(w >> 8), static_cast<char>(w)};
        out.write(bytes, 4);
    }
}

RunResult run(const TempDir& dir, const std::string& command) {
    return run_in(dir.path(), command);
}

// Address of the first sample word. It must equal the --adjust-vma value given to objdump, because
// the two listings are matched by address.
constexpr uint32_t BASE = 0x40000000;

// Packs the register-format fields with opcode 0. Nothing is masked, so rs, rt, rd and shamt must
// be below 32 and funct below 64, or they spill into the neighbouring field. Coprocessor words OR
// their opcode on top and use rs for the format or the kind of move.
uint32_t r_type(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t shamt, uint32_t funct) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (shamt << 6) | funct;
}
// Packs the immediate format. Only imm is cut to its 16 bits; op, rs and rt must already fit their
// fields.
uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xffff);
}

// every MIPS-I instruction both disassemblers define, with varied fields; left
// out: lwcz/swcz of coprocessors 0, 2 and 3 (listed generically), vcall and
// everything from MIPS II on (objdump does not decode it for the R3000)
std::vector<uint32_t> mips1_sample() {
    // Words that the random fields would seldom or never give. The first four are sll by 0, add of
    // zeros, and sll by 1 and by 3, for which objdump has names of its own (nop, ssnop, ehb). The
    // others are coprocessor 0 operations such as tlbwr and rfe.
    std::vector<uint32_t> w = {0x00000000, 0x00000020, 0x00000040, 0x000000c0, 0x42000001,
                               0x42000002, 0x42000006, 0x42000008, 0x42000010};
    // The fixed seed gives the same sample on each run of one build. Several draws often stand in
    // one argument list, and C++ leaves their order open, so another compiler may spread the same
    // values over the fields differently.
    uint32_t state = 0x9e3779b9;
    auto rnd = [&](uint32_t bits) { return xorshift(state) & ((1u << bits) - 1); };
    // a quarter of the registers are zero, to reach the aliases
    auto reg = [&]() { return rnd(2) == 0 ? 0u : rnd(5); };
    // Each round adds 92 words, so the sample has 9 + 48 * 92 = 4425, just above the 4000 that the
    // test asks for. Lowering N or dropping groups can break that check.
    constexpr int N = 48;
    for (int i = 0; i < N; ++i) {
        for (uint32_t f : {32u, 33u, 34u, 35u, 36u, 37u, 38u, 39u, 42u, 43u}) {
            w.push_back(r_type(reg(), reg(), reg(), 0, f));
        }
        for (uint32_t f : {0u, 2u, 3u}) {
            w.push_back(r_type(0, reg(), reg(), rnd(5), f));
        }
        for (uint32_t f : {4u, 6u, 7u}) {
            w.push_back(r_type(reg(), reg(), reg(), 0, f));
        }
        w.push_back(r_type(reg(), 0, 0, 0, 8));
        // Half of the jalr words link in ra, which objdump prints with one operand; the others
        // show the two-operand form.
        w.push_back(r_type(reg(), 0, rnd(1) != 0 ? 31 : reg(), 0, 9));
        // The syscall code fills the 20 bits above funct. It is varied although our text does not
        // show it, and objdump_canonical drops it from the other side.
        w.push_back((rnd(20) << 6) | 12);
        // break has two 10-bit codes, at bits 16 and 6. Each is forced to zero half of the time,
        // so the forms with no operand, one and two all turn up: codes 128 and 1 give 0x0080004d,
        // "break 128,1".
        w.push_back(((rnd(1) != 0 ? rnd(10) : 0) << 16) | ((rnd(1) != 0 ? rnd(10) : 0) << 6) | 13);
        for (uint32_t f : {16u, 18u}) {
            w.push_back(r_type(0, 0, reg(), 0, f));
        }
        for (uint32_t f : {17u, 19u}) {
            w.push_back(r_type(reg(), 0, 0, 0, f));
        }
        for (uint32_t f : {24u, 25u, 26u, 27u}) {
            w.push_back(r_type(reg(), reg(), 0, 0, f));
        }
        // Only the four REGIMM codes of MIPS-I: bltz, bgez, bltzal and bgezal.
        for (uint32_t rt : {0u, 1u, 16u, 17u}) {
            w.push_back(i_type(1, reg(), rt, rnd(16)));
        }
        for (uint32_t op : {2u, 3u}) {
            w.push_back((op << 26) | rnd(26));
        }
        for (uint32_t op : {4u, 5u}) {
            w.push_back(i_type(op, reg(), reg(), rnd(16)));
        }
        for (uint32_t op : {6u, 7u}) {
            w.push_back(i_type(op, reg(), 0, rnd(16)));
        }
        for (uint32_t op : {8u, 9u, 10u, 11u, 12u, 13u, 14u}) {
            w.push_back(i_type(op, reg(), reg(), rnd(16)));
        }
        w.push_back(i_type(15, 0, reg(), rnd(16)));
        // The base register comes from reg(), but the data register from plain rnd(5), as no alias
        // depends on it.
        for (uint32_t op : {32u, 33u, 34u, 35u, 36u, 37u, 38u, 40u, 41u, 42u, 43u, 46u, 49u, 57u}) {
            w.push_back(i_type(op, reg(), rnd(5), rnd(16)));
        }
        // coprocessor moves: mfcz, cfcz, mtcz, ctcz (cfc0 and ctc0 included)
        for (uint32_t z = 0; z < 4; ++z) {
            for (uint32_t rs : {0u, 2u, 4u, 6u}) {
                w.push_back(((16 + z) << 26) | r_type(rs, reg(), rnd(5), 0, 0));
            }
            // rs 8 selects the coprocessor branches. rt is only 0 or 1, false or true, because 2
            // and 3 are the likely forms of MIPS II.
            w.push_back(i_type(16 + z, 8, rnd(1), rnd(16)));
        }
        // floating point: arithmetic, one-operand operations, conversions, comparisons
        for (uint32_t fmt : {16u, 17u}) {
            w.push_back((17u << 26) | r_type(fmt, rnd(5), rnd(5), rnd(5), rnd(2)));
            // The sum of two one-bit draws is 0, 1 or 2, so funct is 5, 6 or 7: abs, mov or neg.
            // ft must be 0 in these one-operand instructions.
            w.push_back((17u << 26) | r_type(fmt, 0, rnd(5), rnd(5), 5 + rnd(1) + rnd(1)));
            // Functs 48 to 63 are the sixteen comparisons. They write no register, so the fd field
            // stays 0.
            w.push_back((17u << 26) | r_type(fmt, rnd(5), rnd(5), 0, 48 + rnd(4)));
        }
        // Each entry packs the source format in the high byte and the funct in the low one: 0x14
        // << 8 | 32 is a word converted to single, cvt.s.w. Conversions of a format to itself are
        // left out.
        for (uint32_t conv : {0x10u << 8 | 33, 0x10u << 8 | 36, 0x11u << 8 | 32, 0x11u << 8 | 36,
                              0x14u << 8 | 32, 0x14u << 8 | 33}) {
            w.push_back((17u << 26) | r_type(conv >> 8, 0, rnd(5), rnd(5), conv & 0x3f));
        }
    }
    return w;
}

const std::map<std::string, int> kGprNames = {
    {"zero", 0}, {"at", 1},  {"v0", 2},  {"v1", 3},  {"a0", 4},  {"a1", 5},  {"a2", 6},
    {"a3", 7},   {"t0", 8},  {"t1", 9},  {"t2", 10}, {"t3", 11}, {"t4", 12}, {"t5", 13},
    {"t6", 14},  {"t7", 15}, {"s0", 16}, {"s1", 17}, {"s2", 18}, {"s3", 19}, {"s4", 20},
    {"s5", 21},  {"s6", 22}, {"s7", 23}, {"t8", 24}, {"t9", 25}, {"k0", 26}, {"k1", 27},
    {"gp", 28},  {"sp", 29}, {"s8", 30}, {"fp", 30}, {"ra", 31}};

// coprocessor-register names of both sides, by register number
const std::map<std::string, int> kCopRegNames = {
    {"index", 0},       {"random", 1},    {"tlblo", 2},      {"context", 4},    {"badvaddr", 8},
    {"tlbhi", 10},      {"epcn", 11},     {"sr", 12},        {"cause", 13},     {"epc", 14},
    {"c0_index", 0},    {"c0_random", 1}, {"c0_entrylo", 2}, {"c0_context", 4}, {"c0_badvaddr", 8},
    {"c0_entryhi", 10}, {"c0_sr", 12},    {"c0_cause", 13},  {"c0_epc", 14},    {"c0_prid", 15},
    {"c1_fir", 0},      {"c1_fcsr", 31}};

// Reads a whole string as a number, decimal or with 0x, so "0x1000" gives 4096. value is
// overwritten even when the result is false, so use it only on true.
bool parse_number(const std::string& s, long long& value) {
    if (s.empty()) {
        return false;
    }
    const char* begin = s.c_str();
    char* end = nullptr;
    value = std::strtoll(begin, &end, 0);
    // strtoll would also skip leading blanks, accept a plus sign and stop at the first odd
    // character. Requiring the end of the string and a digit at the front (after a minus, if there
    // is one) rules these out, and a lone "-" as well.
    return *end == '\0' && std::isdigit(static_cast<unsigned char>(s[s[0] == '-' ? 1 : 0]));
}

// True if s has at least one character from position from on and all of them are digits: "f31"
// from 1 gives 31, while "f" alone fails. n is set only on success.
bool digits_after(const std::string& s, size_t from, int& n) {
    if (s.size() <= from) {
        return false;
    }
    for (size_t i = from; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            return false;
        }
    }
    n = std::atoi(s.c_str() + from);
    return true;
}

// Splits at commas and parentheses and drops empty pieces, so "a0,16(sp)" becomes a0, 16, sp.
// Offset and base are then ordinary operands, and an empty string gives an empty list.
std::vector<std::string> split_operands(const std::string& ops) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : ops) {
        if (c == ',' || c == '(' || c == ')') {
            if (!cur.empty()) {
                out.push_back(cur);
            }
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) {
        out.push_back(cur);
    }
    return out;
}

// Matches the eight transfer mnemonics for coprocessors 0 to 3 by their shape, from mfc0 to ctc3.
// mfhi and mtlo fail on the third letter.
bool is_cop_move(const std::string& mn) {
    return mn.size() == 4 && (mn[0] == 'm' || mn[0] == 'c') && (mn[1] == 'f' || mn[1] == 't') &&
           mn[2] == 'c' && mn[3] >= '0' && mn[3] <= '3';
}

// one canonical spelling of an instruction, whichever side wrote it
std::string canonical(std::string mn, const std::vector<std::string>& ops_in) {
    // The operands are rewritten one by one and joined again: "lw a0,16(sp)" ends up as "lw
    // g4,16,g29" from either side.
    std::vector<std::string> ops;
    for (size_t i = 0; i < ops_in.size(); ++i) {
        std::string t = ops_in[i];
        if (!t.empty() && t[0] == '$') {
            t.erase(0, 1); // objdump's "$" register prefix
        }
        int n = 0;
        long long v = 0;
        // This must come before the number test: objdump may write the coprocessor register as
        // "$5", which is a bare 5 by now and would pass for an immediate. Ours is r5, f5 or c0r5,
        // and all of them become c5.
        if (is_cop_move(mn) && i == 1) {
            // coprocessor register: names, "fN", "rN" or a bare number all become "cN"
            auto it = kCopRegNames.find(t);
            if (it != kCopRegNames.end()) {
                t = "c" + std::to_string(it->second);
            } else if (((t[0] == 'f' || t[0] == 'r') && digits_after(t, 1, n)) ||
                       (t.rfind("c0r", 0) == 0 && digits_after(t, 3, n)) || digits_after(t, 0, n)) {
                t = "c" + std::to_string(n);
            }
        } else if (kGprNames.count(t) != 0) {
            t = "g" + std::to_string(kGprNames.at(t)); // s8 and fp are both register 30
        } else if (parse_number(t, v)) {
            t = std::to_string(v); // decimal and hexadecimal immediates compare by value
        }
        ops.push_back(t);
    }
    std::string s = mn;
    for (size_t i = 0; i < ops.size(); ++i) {
        s += (i == 0 ? " " : ",") + ops[i];
    }
    return s;
}

// Undoes the aliases of our disassembler, so that only the real instruction is compared. The word
// is needed as well, because an alias can hide the opcode: "li a0,15" from 0x3804000f has opcode
// 14 and becomes "xori g4,g0,15".
std::string ours_canonical(uint32_t word, const std::string& text) {
    const size_t tab = text.find('\t');
    std::string mn = text.substr(0, tab);
    std::vector<std::string> ops = tab == std::string::npos ? std::vector<std::string>{}
                                                            : split_operands(text.substr(tab + 1));
    const uint32_t op = word >> 26;
    if (mn == "nop") { // our nop is the word 0x00000020
        mn = "add", ops = {"zero", "zero", "zero"};
    } else if (mn == "move") { // move is addu with rt = zero
        mn = "addu", ops.push_back("zero");
    } else if (mn == "li") { // li is addi, addiu, ori or xori from zero
        // The hidden zero is the source, so it goes in after the destination register. The text of
        // li must have at least one operand for this position to exist.
        mn = op_name[op], ops.insert(ops.begin() + 1, "zero");
    } else if (mn == "b.T") { // b.T is beq zero,zero
        mn = "beq", ops.insert(ops.begin(), {"zero", "zero"});
    } else if (mn.rfind("bc", 0) == 0 && mn.size() == 6 && mn.substr(4) == ".T") {
        mn.resize(4);        // ".T" marks the ordinary (not likely) coprocessor branch
    } else if (mn == "c0") { // cop0 operations are written "c0" and the operation
        mn = ops.at(0), ops.clear();
    } else if (mn.rfind("neg.", 0) == 0 && ops.size() == 3) {
        ops.pop_back(); // our neg also prints the unused ft field
    }
    return canonical(mn, ops);
}

// The counterpart of ours_canonical for objdump, which has a larger and different set of aliases.
// Both must expand to the same full instruction: an alias missing here shows up as a mismatch
// although the decoding agrees.
std::string objdump_canonical(uint32_t word, const std::string& mn_in, const std::string& opstr) {
    std::string mn = mn_in;
    std::vector<std::string> ops = split_operands(opstr);
    const uint32_t op = word >> 26;
    const uint32_t funct = word & 0x3f;
    if (mn == "nop" || mn == "ssnop" || mn == "ehb") { // sll zero,zero,0 / 1 / 3
        // The shift amount, read back from bits 6 to 10, is what tells the three names apart:
        // 0x00000040 becomes sll with 1.
        ops = {"zero", "zero", std::to_string((word >> 6) & 0x1f)}, mn = "sll";
    } else if (mn == "move") { // move is addu or or with rt = zero
        // objdump uses the name move for two instructions. Only the low six bits of the word tell
        // them apart, and 0x25 is or.
        mn = funct == 0x25 ? "or" : "addu", ops.push_back("zero");
    } else if (mn == "li") { // li is addiu or ori from zero
        mn = op_name[op], ops.insert(ops.begin() + 1, "zero");
    } else if (mn == "b") { // b is beq zero,zero or bgez zero
        if (op == 4) {
            // Opcode 4 is beq; otherwise the alias stands for the REGIMM form, which has a single
            // register to restore.
            mn = "beq", ops.insert(ops.begin(), {"zero", "zero"});
        } else {
            mn = "bgez", ops.insert(ops.begin(), "zero");
        }
    } else if (mn == "bal") { // bal is bgezal zero
        mn = "bgezal", ops.insert(ops.begin(), "zero");
    } else if (mn == "beqz" || mn == "bnez") { // beqz/bnez compare with zero
        // The first three letters are the real mnemonic, and zero goes between the register and
        // the target: "beqz a0,X" becomes "beq a0,zero,X".
        mn = mn.substr(0, 3), ops.insert(ops.begin() + 1, "zero");
    } else if (mn == "negu" || mn == "neg") { // neg/negu subtract from zero
        // The register shown is the one subtracted, so zero is put in front of it as the first
        // source: "negu v0,a1" becomes "subu v0,zero,a1".
        mn = mn == "neg" ? "sub" : "subu", ops.insert(ops.begin() + 1, "zero");
    } else if (mn == "jalr" && ops.size() == 1) { // single-operand jalr links in ra
        ops.insert(ops.begin(), "ra");
    } else if ((mn == "div" || mn == "divu") && ops.size() == 3 && ops[0] == "zero") {
        ops.erase(ops.begin());                // objdump writes div/divu with a zero destination
    } else if (mn == "break" && ops.empty()) { // a break of code 0 has no operand
        ops = {"0"};
    } else if (mn == "syscall") { // we do not show the syscall code
        ops.clear();
    }
    return canonical(mn, ops);
}

TEST(Disasm, AgreesWithObjdump) {
    REQUIRE_TOOL(tools::mips_objdump, "binutils-mips-linux-gnu");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::vector<uint32_t> words = mips1_sample();
    ASSERT_GT(words.size(), 4000u);
    const std::string bin = dir.file("sample.bin");
    write_words(bin, words);
    // The file is raw, so machine, byte order and address must all be given. -z matters for the
    // count below: without it objdump skips runs of zero words, and the sample contains zero
    // words.
    const RunResult r = run(dir, tools::mips_objdump + " -D -z -b binary -m mips:3000 -EB "
                                 "--adjust-vma=0x40000000 " +
                                     shell_quoted(bin));
    ASSERT_EQ(r.status, 0) << r.err;

    // lines of the form "40000000:\t00851021 \taddu\tv0,a0,a1"
    std::map<uint32_t, std::pair<std::string, std::string>> listed;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        std::string field;
        while (std::getline(ls, field, '\t')) {
            f.push_back(field);
        }
        // Headings and blank lines lack the tab-separated fields or the colon after the address.
        // The operand field may be absent, as with rfe, so three fields are enough.
        if (f.size() < 3 || f[0].empty() || f[0].back() != ':') {
            continue;
        }
        // stoul stops at the colon, so the address needs no trimming.
        const uint32_t addr = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        listed[addr] = {f[2], f.size() > 3 ? f[3] : ""};
    }
    // Each sample word must have its own line. Without this check the lookup below would quietly
    // insert empty entries for missing addresses.
    ASSERT_EQ(listed.size(), words.size());

    int mismatches = 0;
    std::ostringstream report;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t pc = BASE + static_cast<uint32_t>(4 * i);
        const auto& [mn, ops] = listed[pc];
        const std::string theirs = objdump_canonical(words[i], mn, ops);
        const std::string ours = ours_canonical(words[i], disasm(pc, words[i]).text);
        // The count goes up only when the two sides differ. All mismatches are counted, but only
        // the first 30 are described, to keep the report readable.
        if (theirs != ours && ++mismatches <= 30) {
            char w[16];
            std::snprintf(w, sizeof w, "%08x", words[i]);
            report << w << ": ours \"" << disasm(pc, words[i]).text << "\" -> " << ours
                   << "; objdump \"" << mn << "\t" << ops << "\" -> " << theirs << "\n";
        }
    }
    EXPECT_EQ(mismatches, 0) << report.str();
}

// ---------------------------------------------------------------------------
// the host tool

class DisasmTool : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test writes files without its
    // directory. GoogleTest builds a new fixture for each test, so files are not shared between
    // them.
    void SetUp() override { ASSERT_TRUE(dir.ok()); }

    // args goes to the shell as it stands. Paths in it must already be quoted, and a test can pass
    // an empty argument by writing ''.
    RunResult tool(const std::string& args) {
        return run(dir, shell_quoted(MICROREYES_DISASM_TOOL) + " " + args);
    }
    // Returns the path quoted for use in tool(), not a plain path to open.
    std::string words_file(const std::string& name, const std::vector<uint32_t>& words) {
        const std::string path = dir.file(name);
        write_words(path, words);
        return shell_quoted(path);
    }

    TempDir dir;
};

// Without --base the listing starts at 0x40000000. The branch in the second word has offset -2, so
// its target is 0x40000004 + 4 - 8 = 0x40000000.
TEST_F(DisasmTool, ListsWordsAtTheDefaultBase) {
    const std::string f = words_file("w.bin", {0x00851021, 0x1085fffe, 0x8fa40010});
    const RunResult r = tool(f);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "40000000: 00851021  addu\tv0,a0,a1\n"
                     "40000004: 1085fffe  beq\ta0,a1,0x40000000\n"
                     "40000008: 8fa40010  lw\ta0,16(sp)\n");
    EXPECT_EQ(r.err, "");
}

// The address is hexadecimal with or without 0x, in either case, and may follow "=" or a space.
// Both targets depend on the base: the branch returns to 0xabc0, and the jump goes to 0x100 * 4 =
// 0x400 with zero top bits.
TEST_F(DisasmTool, BaseAddressInEverySpelling) {
    const std::string f = words_file("w.bin", {0x1000ffff, 0x0c000100});
    const std::string expected = "0000abc0: 1000ffff  b.T\t0xabc0\n"
                                 "0000abc4: 0c000100  jal\t0x400\n";
    for (const char* base :
         {"--base 0xabc0", "--base abc0", "--base ABC0", "--base=0XaBc0", "--base 0000abc0"}) {
        SCOPED_TRACE(base);
        const RunResult r = tool(f + " " + base);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
    // the option may come first, and the last word of the address space is allowed
    const RunResult top = tool("--base fffffffc " + words_file("one.bin", {0x03e00008}));
    EXPECT_EQ(top.status, 0) << top.err;
    EXPECT_EQ(top.out, "fffffffc: 03e00008  jr\tra\n");
}

TEST_F(DisasmTool, EmptyFileListsNothing) {
    const RunResult r = tool(words_file("empty.bin", {}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(DisasmTool, HelpExitsZero) {
    const RunResult r = tool("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: microreyes-disasm FILE [--base ADDR]"), std::string::npos);
    EXPECT_NE(r.out.find("--base ADDR"), std::string::npos);
}

// Each misuse must exit with 2, print nothing on standard output and give its reason on standard
// error. Only a part of the message is compared.
TEST_F(DisasmTool, BadInvocationsExitTwo) {
    const std::string ok = words_file("w.bin", {0x00851021});
    {
        // The inner block closes the stream, so the five bytes are on disk before the tool reads
        // them.
        std::ofstream odd(dir.file("odd.bin"), std::ios::binary);
        odd << "abcde";
    }
    std::filesystem::create_directory(dir.file("subdir"));
    const std::string odd = shell_quoted(dir.file("odd.bin"));
    const std::string two = words_file("two.bin", {0, 0});
    // The address rows cover both ways to exceed 32 bits: 0x100000000 is the first value too
    // large, and 123456789 is read as hex and has nine digits. In the row with two words, the
    // second would lie beyond ffffffff.
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {"", "no file given (try --help)"},
        {shell_quoted(dir.file("missing.bin")), "cannot open"},
        {shell_quoted(dir.file("subdir")), "cannot read"},
        {"/dev/zero", "not a regular file"},
        {odd, "not a multiple of 4"},
        {ok + " --base xyz", "bad address"},
        {ok + " --base 0x", "bad address"},
        {ok + " --base ''", "bad address"},
        {ok + " --base -4", "bad address"},
        {ok + " --base 0x100000000", "bad address"},
        {ok + " --base 123456789", "bad address"},
        {ok + " --base 0x40000002", "not a multiple of 4"},
        {ok + " --base", "needs an address"},
        {two + " --base fffffffc", "past address ffffffff"},
        {ok + " --frobnicate", "unknown option '--frobnicate' (try --help)"},
        {ok + " " + ok, "unexpected argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = tool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

} // namespace
