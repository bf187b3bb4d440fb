// The debug monitor's board program: cross-compiled into its own board image
// and run on the board emulator by debug_session_test, which types the
// monitor's commands on serial port 0. The first input line names the case;
// the code the monitor patches is the assembly below, whose labels the test
// finds in the image's symbol table. After each case the program compares
// that code with the copy it took at the start and prints every word that
// differs.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "board/hw.h"
#include "board/regs.h"

extern "C" {
extern uint32_t dbg_code_start[];
extern uint32_t dbg_code_end[];
void dbg_pause();
void dbg_two_breaks();
uint32_t dbg_calls(uint32_t n);
uint32_t dbg_step(uint32_t a0);
uint32_t dbg_step_jr();
uint32_t dbg_ret_outer();
}

__asm__(".text\n"
        ".set push\n.set noreorder\n.set noat\n"
        ".globl dbg_code_start\n"
        "dbg_code_start:\n"

        // a stop for typing commands
        ".globl dbg_pause\n"
        "dbg_pause:\n"
        "  break 0\n"
        "  jr $31\n"
        "  nop\n"

        // two of the program's own breaks; only t0 changes between them
        ".globl dbg_two_breaks\n"
        "dbg_two_breaks:\n"
        "  li $8, 0x1234\n"
        ".globl dbg_break1\n"
        "dbg_break1:\n"
        "  break 0\n"
        "  addiu $8, $8, 1\n"
        ".globl dbg_break2\n"
        "dbg_break2:\n"
        "  break 0\n"
        "  jr $31\n"
        "  nop\n"

        // calls dbg_func a0 times; returns the count it kept in v0
        ".globl dbg_calls\n"
        "dbg_calls:\n"
        "  addiu $29, $29, -24\n"
        "  sw $31, 20($29)\n"
        "  sw $16, 16($29)\n"
        "  move $16, $4\n"
        "  move $2, $0\n"
        "1:\n"
        "  jal dbg_func\n"
        "  nop\n"
        "  addiu $16, $16, -1\n"
        "  bne $16, $0, 1b\n"
        "  nop\n"
        "  lw $31, 20($29)\n"
        "  lw $16, 16($29)\n" // in the delay slot of the load of $31
        "  jr $31\n"
        "  addiu $29, $29, 24\n"
        ".globl dbg_func\n"
        "dbg_func:\n"
        "  addiu $2, $2, 1\n"
        "  jr $31\n"
        "  nop\n"

        // a branch taken for a0 = 0: 2 when taken, 1 when not
        ".globl dbg_step\n"
        "dbg_step:\n"
        "  move $9, $0\n"
        "  break 0\n"
        ".globl dbg_br\n"
        "dbg_br:\n"
        "  beq $4, $0, dbg_target\n"
        ".globl dbg_ds\n"
        "dbg_ds:\n"
        "  addiu $9, $9, 1\n"
        ".globl dbg_fall\n"
        "dbg_fall:\n"
        "  li $2, 1\n"
        "  jr $31\n"
        "  nop\n"
        ".globl dbg_target\n"
        "dbg_target:\n"
        "  li $2, 2\n"
        "  jr $31\n"
        "  nop\n"

        // a jump through t9: 3 at its target
        ".globl dbg_step_jr\n"
        "dbg_step_jr:\n"
        "  lui $25, %hi(dbg_jr_target)\n"
        "  addiu $25, $25, %lo(dbg_jr_target)\n"
        "  break 0\n"
        ".globl dbg_jr\n"
        "dbg_jr:\n"
        "  jr $25\n"
        ".globl dbg_jr_ds\n"
        "dbg_jr_ds:\n"
        "  addiu $9, $9, 1\n"
        ".globl dbg_jr_fall\n"
        "dbg_jr_fall:\n"
        "  li $2, 1\n"
        "  jr $31\n"
        "  nop\n"
        ".globl dbg_jr_target\n"
        "dbg_jr_target:\n"
        "  li $2, 3\n"
        "  jr $31\n"
        "  nop\n"

        // a call whose callee stops at its own break: 16
        ".globl dbg_ret_outer\n"
        "dbg_ret_outer:\n"
        "  addiu $29, $29, -24\n"
        "  sw $31, 20($29)\n"
        "  jal dbg_ret_inner\n"
        "  nop\n"
        ".globl dbg_ret_back\n"
        "dbg_ret_back:\n"
        "  addiu $2, $2, 10\n"
        "  lw $31, 20($29)\n"
        "  addiu $29, $29, 24\n"
        "  jr $31\n"
        "  nop\n"
        ".globl dbg_ret_inner\n"
        "dbg_ret_inner:\n"
        "  li $2, 5\n"
        ".globl dbg_ret_break\n"
        "dbg_ret_break:\n"
        "  break 0\n"
        "  addiu $2, $2, 1\n"
        "  jr $31\n"
        "  nop\n"

        // words for breakpoints that never run
        ".globl dbg_sled\n"
        "dbg_sled:\n"
        ".rept 17\n"
        "  nop\n"
        ".endr\n"

        ".globl dbg_code_end\n"
        "dbg_code_end:\n"
        ".set pop\n");

namespace {

constexpr int CODE_WORDS_MAX = 256;
uint32_t code_copy[CODE_WORDS_MAX];

int code_words() {
    return static_cast<int>(dbg_code_end - dbg_code_start);
}

void check_code() {
    for (int i = 0; i < code_words() && i < CODE_WORDS_MAX; ++i) {
        if (dbg_code_start[i] != code_copy[i]) {
            printf("changed %08X %08X %08X\n",
                   static_cast<unsigned>(hw_address_unmapped(&dbg_code_start[i])),
                   static_cast<unsigned>(code_copy[i]), static_cast<unsigned>(dbg_code_start[i]));
        }
    }
    printf("code checked\n");
}

// Waits on serial port 0 without reading through the console: a running
// loop for the debug key to stop.
int wait_for_byte() {
    while ((hw_read32(board::UART0_BASE + board::UART_STAT) & board::UART_STAT_RX_READY) == 0) {
    }
    return static_cast<int>(hw_read32(board::UART0_BASE + board::UART_DATA) & 0xff);
}

} // namespace

int main(int, char**) {
    char name[32] = {};
    if (fgets(name, sizeof name, stdin) == nullptr) {
        printf("no case\n");
        return 2;
    }
    name[strcspn(name, "\r\n")] = '\0';
    if (code_words() > CODE_WORDS_MAX) {
        printf("code too long\n");
        return 2;
    }
    memcpy(code_copy, dbg_code_start, static_cast<size_t>(code_words()) * 4);

    if (strcmp(name, "stops") == 0) {
        dbg_two_breaks();
        printf("after the breaks\n");
    } else if (strcmp(name, "breakpoint") == 0) {
        dbg_pause();
        printf("calls %u\n", static_cast<unsigned>(dbg_calls(3)));
    } else if (strcmp(name, "step-taken") == 0) {
        printf("result %u\n", static_cast<unsigned>(dbg_step(0)));
    } else if (strcmp(name, "step-not-taken") == 0) {
        printf("result %u\n", static_cast<unsigned>(dbg_step(7)));
    } else if (strcmp(name, "step-jr") == 0) {
        printf("result %u\n", static_cast<unsigned>(dbg_step_jr()));
    } else if (strcmp(name, "return") == 0) {
        printf("result %u\n", static_cast<unsigned>(dbg_ret_outer()));
    } else if (strcmp(name, "key") == 0) {
        // the first byte arrives while the program still prints; the loop
        // for the second one prints nothing, so the key stops that loop
        printf("waiting\n");
        const int first = wait_for_byte();
        const int second = wait_for_byte();
        printf("got %c %c\n", first, second);
    } else if (strcmp(name, "refusals") == 0) {
        dbg_pause();
    } else {
        printf("unknown case %s\n", name);
        return 2;
    }
    check_code();
    return 0;
}
