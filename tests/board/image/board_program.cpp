// The board test program: cross-compiled into its own board image and run on
// the board emulator by board_image_test, it does what only real MIPS code
// can show: system calls through the syscall instruction, exceptions taken
// and resumed by the entry code, interrupts, and newlib's printf and malloc
// on the runtime's system-call layer, and the soft-float routines over the
// operand streams of softfloat_cases.h. The first input line names the case.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../softfloat_cases.h"
#include "board/hw.h"
#include "board/regs.h"
#include "board/softfloat/softfloat.h"
#include "board/syscalls.h"
#include "board/xcpt.h"
#include "image/image.h"

// Load a word from address a0 into v0, which holds 0x5a5a before: the first
// function's load is its second instruction, the second function's is in the
// delay slot of its return jump (its first instruction).
extern "C" uint32_t board_test_load(const void* address);
extern "C" uint32_t board_test_delay_load(const void* address);
__asm__(".text\n"
        ".set push\n.set noreorder\n"
        ".globl board_test_load\n"
        "board_test_load:\n"
        "  li $2, 0x5a5a\n"
        "  lw $2, 0($4)\n"
        "  jr $31\n"
        "  nop\n"
        ".globl board_test_delay_load\n"
        "board_test_delay_load:\n"
        "  jr $31\n"
        "  lw $2, 0($4)\n"
        "  nop\n"
        ".set pop\n");

// tests/board/image/preserve.S
extern "C" uint32_t board_test_preserve();

namespace {

// One system call; pc receives the address of the syscall instruction.
uint32_t sys(uint32_t number, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t* pc = nullptr) {
    register uint32_t v0 __asm__("$2") = number;
    register uint32_t r_a0 __asm__("$4") = a0;
    register uint32_t r_a1 __asm__("$5") = a1;
    uint32_t at_pc;
    __asm__ __volatile__(".set push\n\t.set noreorder\n\t"
                         "lui %1, %%hi(1f)\n\t"
                         "addiu %1, %1, %%lo(1f)\n"
                         "1:\tsyscall\n\t"
                         "nop\n\t"
                         ".set pop"
                         : "+r"(v0), "=&r"(at_pc)
                         : "r"(r_a0), "r"(r_a1)
                         : "memory");
    if (pc != nullptr) {
        *pc = at_pc;
    }
    return v0;
}

uint32_t addr(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
uint32_t load_address() {
    return addr(reinterpret_cast<void*>(board_test_load)) + 4;
}

// a word-aligned buffer and an address inside it that is not
uint32_t words[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
const char* odd_address() {
    return reinterpret_cast<const char*>(words) + 1;
}

int case_syscalls() {
    sys(1, static_cast<uint32_t>(-42));
    sys(4, addr("|"));
    sys(1, 0);
    sys(4, addr("|text\n"));
    const uint32_t v = sys(5);
    printf("read %d\n", static_cast<int>(v));
    char line[16];
    memset(line, 'x', sizeof line);
    sys(8, addr(line), sizeof line);
    printf("line %d [%.11s]\n", static_cast<int>(strlen(line)), line);
    char small[4];
    memset(small, 'x', sizeof small);
    sys(8, addr(small), sizeof small);
    printf("small %d [%s]\n", static_cast<int>(strlen(small)), small);
    uint32_t pc = 0;
    sys(7, 0, 0, &pc);
    printf("after 7 at %08X\n", static_cast<unsigned>(pc));
    sys(10);
    printf("not reached\n");
    return 3;
}

int case_unaligned() {
    printf("load at %08X from %08X\n", static_cast<unsigned>(load_address()),
           static_cast<unsigned>(addr(odd_address())));
    board_test_load(odd_address());
    printf("not reached\n");
    return 3;
}

int case_delay_slot() {
    printf("jump at %08X from %08X\n",
           static_cast<unsigned>(addr(reinterpret_cast<void*>(board_test_delay_load))),
           static_cast<unsigned>(addr(odd_address())));
    board_test_delay_load(odd_address());
    printf("not reached\n");
    return 3;
}

// a call through a null function pointer, which the compiler cannot see
void (*volatile null_function)() = nullptr;
int case_null_call() {
    printf("calling address 0\n");
    null_function();
    printf("not reached\n");
    return 3;
}

int skipped;
board::xcpt_frame seen;
bool frame_placed;
uint32_t skip_handler(board::xcpt_frame* frame) {
    ++skipped;
    seen = *frame;
    // 32 KB below the interrupted stack, 8-byte aligned
    frame_placed = addr(frame) == ((frame->regs[board::REG_SP] - 0x8000) & ~7u);
    // EPC points to the faulting load; resume after it
    frame->epc += 4;
    return 0;
}

int case_skip() {
    board::xcpt_register(board::XCPT_CODE_ADEL, skip_handler);
    const uint32_t v = board_test_load(odd_address());
    const uint32_t aligned = board_test_load(&words[2]);
    printf("skipped %d code %u badvaddr %s a0 %s epc %s\n", skipped,
           static_cast<unsigned>((seen.cause >> 2) & 0x1f),
           seen.badvaddr == addr(odd_address()) ? "ok" : "wrong",
           seen.regs[board::REG_A0] == addr(odd_address()) ? "ok" : "wrong",
           seen.epc == load_address() ? "ok" : "wrong");
    printf("aligned %08X skipped %08X frame %s\n", static_cast<unsigned>(aligned),
           static_cast<unsigned>(v), frame_placed ? "placed" : "misplaced");
    return 0;
}

char irq_order[8];
int irq_count;
uint32_t irq_line0(board::xcpt_frame*) {
    irq_order[irq_count++] = '0';
    board::interrupt_clr(0);
    return 0;
}
uint32_t irq_line1(board::xcpt_frame*) {
    irq_order[irq_count++] = '1';
    board::interrupt_clr(1);
    return 0;
}

int case_interrupt() {
    board::interrupt_register(0, irq_line0);
    board::interrupt_register(1, irq_line1);
    board::interrupt_enable(0);
    board::interrupt_enable(1);
    // one line: taken as soon as it is raised
    board::interrupt_set(1);
    printf("one: %s\n", irq_order);
    // both lines raised while interrupts are off: line 0 is served first
    const uint32_t sr = CP0_SR_read();
    CP0_SR_write(sr & ~1u);
    board::interrupt_set(1);
    board::interrupt_set(0);
    printf("held: %d\n", irq_count);
    CP0_SR_write(sr);
    printf("both: %s\n", irq_order);
    printf("count %d\n", irq_count);
    return 0;
}

int case_newlib() {
    printf("%d %5.2f %s %llx %g\n", -7, 3.14159, "str", 0x123456789abcdefULL, 1e-5);
    volatile double two = 2.0;
    volatile int64_t big = -1234567890123LL;
    volatile float f = 1.5f;
    printf("sqrt %.17g div %lld mod %lld float %.9g\n", sqrt(two),
           static_cast<long long>(big / 1000), static_cast<long long>(big % 1000),
           static_cast<double>(f * 2.25f));
    printf("sin %.12g pow %.12g strtod %.17g\n", sin(two), pow(two, 0.5), strtod("2.5e3", nullptr));
    char* end = board::board_end();
    char* a = static_cast<char*>(malloc(100000));
    char* b = static_cast<char*>(malloc(16));
    memset(a, 0xa5, 100000);
    strcpy(b, "heap");
    const bool above_end = a >= end && b >= end;
    printf("malloc %s %s %s\n", a != nullptr && b != nullptr ? "ok" : "null",
           above_end ? "above end" : "below end", b);
    free(a);
    free(b);
    return 0;
}

// The handler uses HI, LO and the caller-saved registers of its own.
volatile uint32_t clobber_value = 12345;
uint32_t irq_clobber(board::xcpt_frame*) {
    ++irq_count;
    clobber_value = clobber_value * 6789u / 7u;
    // and changes every register a C function may change
    __asm__ __volatile__(".set push\n\t.set noat\n\t"
                         "move $1, $0\n\tmove $3, $0\n\tmove $4, $0\n\tmove $5, $0\n\t"
                         "move $6, $0\n\tmove $7, $0\n\tmove $8, $0\n\tmove $9, $0\n\t"
                         "move $10, $0\n\tmove $11, $0\n\tmove $12, $0\n\tmove $13, $0\n\t"
                         "move $14, $0\n\tmove $15, $0\n\tmove $24, $0\n\tmove $25, $0\n\t"
                         ".set pop"
                         :
                         :
                         : "$1", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "$10", "$11", "$12",
                           "$13", "$14", "$15", "$24", "$25");
    board::interrupt_clr(0);
    return 0;
}

int case_preserve() {
    board::interrupt_register(0, irq_clobber);
    board::interrupt_enable(0);
    const uint32_t lost = board_test_preserve();
    printf("interrupts %d lost %08X\n", irq_count, static_cast<unsigned>(lost));
    return 0;
}

// A static object whose constructor must run before main.
int constructor_runs;
__attribute__((noinline)) int constructor_value() {
    static volatile int v = 7;
    return v;
}
struct Constructed {
    int value;
    Constructed() : value(constructor_value()) { ++constructor_runs; }
};
Constructed constructed;

extern "C" const uint32_t _xcpt_stub[4];

// runs in the library's exit after main returns; the text has no line end,
// so only _exit's flush sends it
void exit_handler() {
    printf("exit handler");
}

int case_startup() {
    int local = 0;
    const uint32_t sp = addr(&local);
    bool vector = true;
    for (uint32_t i = 0; i < 4; ++i) {
        vector = vector && hw_mem_read32(board::EXCEPTION_VECTOR + 4 * i) == _xcpt_stub[i];
    }
    int* numbers = new int[1000];
    numbers[999] = 5;
    printf("constructed %d value %d new %s stack %s vector %s\n", constructor_runs,
           constructed.value, addr(numbers) >= addr(board::board_end()) ? "heap" : "not heap",
           sp < board::STACK_TOP && sp > board::STACK_TOP - 0x1000 ? "top" : "elsewhere",
           vector ? "stub" : "not stub");
    delete[] numbers;
    atexit(exit_handler);
    return 0;
}

// The board's soft-float routines as the streams' arithmetic; the relations
// as the compiler reads the comparison routines' results.
struct BoardRoutines {
    static float add32(float a, float b) { return __addsf3(a, b); }
    static float sub32(float a, float b) { return __subsf3(a, b); }
    static float mul32(float a, float b) { return __mulsf3(a, b); }
    static float div32(float a, float b) { return __divsf3(a, b); }
    static double add64(double a, double b) { return __adddf3(a, b); }
    static double sub64(double a, double b) { return __subdf3(a, b); }
    static double mul64(double a, double b) { return __muldf3(a, b); }
    static double div64(double a, double b) { return __divdf3(a, b); }
    static bool eq32(float a, float b) { return __eqsf2(a, b) == 0; }
    static bool ne32(float a, float b) { return __nesf2(a, b) != 0; }
    static bool lt32(float a, float b) { return __ltsf2(a, b) < 0; }
    static bool le32(float a, float b) { return __lesf2(a, b) <= 0; }
    static bool gt32(float a, float b) { return __gtsf2(a, b) > 0; }
    static bool ge32(float a, float b) { return __gesf2(a, b) >= 0; }
    static bool unord32(float a, float b) { return __unordsf2(a, b) != 0; }
    static bool eq64(double a, double b) { return __eqdf2(a, b) == 0; }
    static bool ne64(double a, double b) { return __nedf2(a, b) != 0; }
    static bool lt64(double a, double b) { return __ltdf2(a, b) < 0; }
    static bool le64(double a, double b) { return __ledf2(a, b) <= 0; }
    static bool gt64(double a, double b) { return __gtdf2(a, b) > 0; }
    static bool ge64(double a, double b) { return __gedf2(a, b) >= 0; }
    static bool unord64(double a, double b) { return __unorddf2(a, b) != 0; }
    static float neg32(float a) { return __negsf2(a); }
    static double neg64(double a) { return __negdf2(a); }
    static float sqrt32(float a) { return sqrtf(a); }
    static double extend(float a) { return __extendsfdf2(a); }
    static float trunc(double a) { return __truncdfsf2(a); }
    static int32_t fix32(float a) { return __fixsfsi(a); }
    static int32_t fix64(double a) { return __fixdfsi(a); }
    static uint32_t fixuns32(float a) { return __fixunssfsi(a); }
    static uint32_t fixuns64(double a) { return __fixunsdfsi(a); }
    static float floatsi32(int32_t i) { return __floatsisf(i); }
    static float floatunsi32(uint32_t i) { return __floatunsisf(i); }
    static double floatsi64(int32_t i) { return __floatsidf(i); }
    static double floatunsi64(uint32_t i) { return __floatunsidf(i); }
    static int64_t fixdi64(double a) { return __fixdfdi(a); }
    static float floatdi32(int64_t i) { return __floatdisf(i); }
    static double floatdi64(int64_t i) { return __floatdidf(i); }
};

// The second input line is the number of random operands per routine; one
// line per routine: its name and the digests of its edge and random streams.
int case_softfloat() {
    char line[32];
    if (fgets(line, sizeof line, stdin) == nullptr) {
        printf("no count\n");
        return 2;
    }
    const uint64_t n = strtoull(line, nullptr, 10);
    sfcases::all_streams<BoardRoutines>(n, [](const char* name, sfcases::StreamDigest d) {
        printf("%s %016llx %016llx\n", name, static_cast<unsigned long long>(d.edges),
               static_cast<unsigned long long>(d.random));
    });
    return 0;
}

// A picture of its own size, 64 x 48, its left half red and its right half
// blue, shown and freed as the renderer does.
int case_picture() {
    Image image;
    memset(&image, 0, sizeof image);
    ImageInit(&image, 64, 48, 3);
    if (image.pPixelBuf == nullptr) {
        printf("no store\n");
        return 2;
    }
    const double red[3] = {1, 0, 0};
    const double blue[3] = {0, 0, 1};
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            ImageSetPixel(&image, x, y, x < 32 ? red : blue);
    ImageFree(&image);
    return 0;
}

struct named_case {
    const char* name;
    int (*run)();
};
constexpr named_case cases[] = {
    {"syscalls", case_syscalls}, {"unaligned", case_unaligned}, {"delay", case_delay_slot},
    {"skip", case_skip},         {"interrupt", case_interrupt}, {"newlib", case_newlib},
    {"startup", case_startup},   {"preserve", case_preserve},   {"softfloat", case_softfloat},
    {"null", case_null_call},    {"picture", case_picture},
};

} // namespace

int main(int argc, char** argv) {
    printf("argc %d argv[0] %s\n", argc, argc > 0 ? argv[0] : "");
    char name[32] = {};
    if (fgets(name, sizeof name, stdin) == nullptr) {
        printf("no case\n");
        return 2;
    }
    name[strcspn(name, "\r\n")] = '\0';
    for (const named_case& c : cases) {
        if (strcmp(name, c.name) == 0) {
            return c.run();
        }
    }
    printf("unknown case %s\n", name);
    return 2;
}
