// The debug monitor: register display, the listing around the stop, and the
// commands b (breakpoint), g (go), s (step) and P (run to the return address),
// all on console 0. Breakpoints are break instructions patched into the code
// through hw_mem_write32, each followed by an instruction-cache invalidation.
#include "board/debug.h"

#include "board/console.h"
#include "board/disasm.h"
#include "board/hw.h"
#include "board/platform.h"
#include "board/regs.h"

namespace board {

dbg_bp user_bp[DBG_USER_BPS];
int g_bp_index;
dbg_bp mgmt_bp_ss[2];
dbg_bp mgmt_bp_ru[2];
int g_is_ss;
xcpt_frame xcp_last;
char g_buf[DBG_BUF_SIZE];

namespace {

constexpr uint32_t PROGRAM_END = 0x80000000; // exclusive

// the user breakpoint the re-arm slots stand for
uint32_t rearm_index;

const char* monitor_label(int n) {
    return n == 24 ? "24 (s8) : " : n == 25 ? "25 (s9) : " : xcpt_reg_label[n];
}

void patch(uint32_t addr, uint32_t word) {
    hw_mem_write32(addr, word);
    ICACHE_invalidate_at(addr);
}

// Saves the word at addr in slot and puts word there; an address outside
// program memory is left alone.
void place(dbg_bp& slot, uint32_t addr, uint32_t word) {
    if (!dbg_patchable(addr)) {
        return;
    }
    slot.addr = addr;
    slot.insn = hw_mem_read32(addr);
    patch(addr, word);
}

// Puts back what a pair of slots saved, in the reverse order of placing.
void restore_pair(dbg_bp* pair) {
    for (int i = 1; i >= 0; --i) {
        if (pair[i].addr != 0) {
            patch(pair[i].addr, pair[i].insn);
            pair[i].addr = 0;
        }
    }
}

bool placed(const dbg_bp* pair, uint32_t addr) {
    return addr != 0 && (pair[0].addr == addr || pair[1].addr == addr);
}

bool any_placed(const dbg_bp* pair) {
    return pair[0].addr != 0 || pair[1].addr != 0;
}

// The user breakpoint whose word w is at addr, or -1.
int user_index(uint32_t addr, uint32_t w) {
    if (!IsBreak(w) || BreakGetType(w) != DBG_KIND_USER) {
        return -1;
    }
    uint32_t i = BreakGetIndex(w);
    return i < static_cast<uint32_t>(g_bp_index) && user_bp[i].addr == addr && w == dbg_user_word(i)
               ? static_cast<int>(i)
               : -1;
}

int user_at(uint32_t addr) {
    for (int i = 0; i < g_bp_index; ++i) {
        if (user_bp[i].addr == addr) {
            return i;
        }
    }
    return -1;
}

// The program's own instruction at addr, seen through a user breakpoint.
uint32_t program_word(uint32_t addr) {
    uint32_t w = hw_mem_read32(addr);
    int u = user_index(addr, w);
    return u >= 0 ? user_bp[u].insn : w;
}

// Where the jump or branch insn at addr goes: the disassembler's target, or
// the frame's value of the base register of jr and jalr. False for any other
// instruction.
bool branch_target(const xcpt_frame* f, uint32_t addr, uint32_t insn, uint32_t* target) {
    uint32_t base = 0;
    int32_t cls = tdisasm(g_buf, addr, insn, 0, nullptr, target, &base);
    if (cls == TDIS_CLASS_JUMPREG) {
        *target = f->regs[base & 31];
    }
    return cls == TDIS_CLASS_JUMP || cls == TDIS_CLASS_BRANCH || cls == TDIS_CLASS_JUMPREG;
}

void rearm() {
    patch(user_bp[rearm_index].addr, dbg_user_word(rearm_index));
}

// Break words that catch the program right after the instruction at pc: the
// next instruction, and for a stop in a delay slot also the target of the
// branch before it. With whole_branch, a jump or branch insn at pc is passed
// together with its delay slot.
void place_after(dbg_bp* pair, const xcpt_frame* f, uint32_t pc, uint32_t insn, uint32_t next_word,
                 uint32_t target_word, bool whole_branch) {
    const bool delay = (f->cause & CAUSE_BD) != 0;
    uint32_t next = pc + 4;
    uint32_t target = 0;
    bool has_target = false;
    if (delay) {
        has_target = branch_target(f, pc - 4, program_word(pc - 4), &target);
    } else if (whole_branch && branch_target(f, pc, insn, &target)) {
        next = pc + 8;
        has_target = true;
    }
    place(pair[0], next, next_word);
    // a target at the stop itself would stop again before anything ran
    if (has_target && target != next && target != pc) {
        place(pair[1], target, target_word);
    }
}

void show_value(const char* label, uint32_t now, uint32_t before) {
    sputs(label);
    print_word(now);
    sputs(reg_changed(now, before));
    sputs("  ");
}

void show_registers(const xcpt_frame* f) {
    sputs("\n");
    show_value(" Status : ", f->status, xcp_last.status);
    show_value("  Cause : ", f->cause, xcp_last.cause);
    show_value("    EPC : ", f->epc, xcp_last.epc);
    show_value("BadAddr : ", f->badvaddr, xcp_last.badvaddr);
    sputs("\n");
    show_value("   MDLO : ", f->lo, xcp_last.lo);
    show_value("   MDHI : ", f->hi, xcp_last.hi);
    sputs("\n");
    sputs("Registers:\n");
    for (int n = 0; n < 32; ++n) {
        show_value(monitor_label(n), f->regs[n], xcp_last.regs[n]);
        if (n % 4 == 3) {
            sputs("\n");
        }
    }
    sputs("\n");
    xcp_last = *f;
}

void show_line(uint32_t addr, const char* marker, uint32_t insn) {
    print_word(addr);
    sputs(marker);
    tdisasm(g_buf, addr, insn, 0, nullptr, nullptr, nullptr);
    sputs(g_buf);
    sputs("\n");
}

void show_listing(uint32_t pc, bool at_user) {
    for (int d = -4; d <= 4; d += 4) {
        uint32_t addr = pc + static_cast<uint32_t>(d);
        if (!dbg_patchable(addr)) {
            continue;
        }
        uint32_t w = hw_mem_read32(addr);
        int u = user_index(addr, w);
        const char* marker = addr == pc ? (at_user ? ": b-> " : ":  -> ")
                             : u >= 0   ? ": b   "
                                        : ":     ";
        show_line(addr, marker, u >= 0 ? user_bp[u].insn : w);
    }
}

void insert_breakpoint() {
    sputs("Enter breakpoint: ");
    uint32_t addr = 0;
    if (!platform_read_hex(&addr)) {
        sputs("No breakpoint: no hexadecimal address\n");
        return;
    }
    if (g_bp_index >= DBG_USER_BPS) {
        con_printf("No breakpoint at %.8X: all %d are in use\n", static_cast<unsigned>(addr),
                   DBG_USER_BPS);
        return;
    }
    if (!dbg_patchable(addr)) {
        con_printf("No breakpoint at %.8X: not a word of program memory\n",
                   static_cast<unsigned>(addr));
        return;
    }
    if (user_at(addr) >= 0) {
        con_printf("No breakpoint at %.8X: one is set there\n", static_cast<unsigned>(addr));
        return;
    }
    // a stop there would come again inside the monitor, without end
    if (addr >= EXCEPTION_VECTOR && addr < hw_monitor_end()) {
        con_printf("No breakpoint at %.8X: the exception entry or the monitor's own code\n",
                   static_cast<unsigned>(addr));
        return;
    }
    con_printf("Insert breakpoint at %.8X\n", static_cast<unsigned>(addr));
    dbg_bp& bp = user_bp[g_bp_index];
    bp.addr = addr;
    bp.insn = hw_mem_read32(addr);
    patch(addr, dbg_user_word(static_cast<uint32_t>(g_bp_index)));
    show_line(addr, ": b   ", bp.insn);
    ++g_bp_index;
}

// Leaving a user breakpoint: re-arm words after its instruction. On a branch
// they go after its delay slot: a re-arm word in the delay slot would resume
// at the branch, which is the breakpoint again.
void leave_user(const xcpt_frame* f, uint32_t pc, int user) {
    rearm_index = static_cast<uint32_t>(user);
    const uint32_t word = dbg_rearm_word(rearm_index);
    place_after(mgmt_bp_ru, f, pc, user_bp[user].insn, word, word, true);
}

} // namespace

bool dbg_patchable(uint32_t addr) {
    return addr >= PROGRAM_BASE && addr < PROGRAM_END && (addr & 3) == 0;
}

const char* reg_changed(uint32_t now, uint32_t before) {
    return now == before ? " " : "*";
}

void dbg_init() {
    xcp_last = xcpt_frame{};
    for (dbg_bp& bp : user_bp) {
        bp = dbg_bp{0, 0};
    }
    g_bp_index = 0;
    mgmt_bp_ss[0] = mgmt_bp_ss[1] = dbg_bp{0, 0};
    mgmt_bp_ru[0] = mgmt_bp_ru[1] = dbg_bp{0, 0};
    g_is_ss = 0;
    rearm_index = 0;
    interrupt_register(DBG_IRQ_LINE, debug_int);
    interrupt_enable(DBG_IRQ_LINE);
    xcpt_register(XCPT_CODE_BP, debug_break);
}

uint32_t debug_break(xcpt_frame* frame) {
    dbg_handler(frame);
    return 0;
}

uint32_t debug_int(xcpt_frame* frame) {
    dbg_handler(frame);
    return 0;
}

void dbg_handler(xcpt_frame* f) {
    const uint32_t pc = xcpt_fault_pc(f);
    const uint32_t w = hw_mem_read32(pc);
    const bool breakpoint = ((f->cause >> 2) & 0x1f) == XCPT_CODE_BP;

    // What stopped the program: only a break instruction that the monitor
    // placed at this address counts as the monitor's; any other is the
    // program's own.
    int user = -1;
    bool step = false, left = false;
    if (breakpoint && IsBreak(w)) {
        user = user_index(pc, w);
        step = (mgmt_bp_ss[0].addr == pc && w == DBG_STEP_NEXT) ||
               (mgmt_bp_ss[1].addr == pc && w == DBG_STEP_TARGET);
        left = placed(mgmt_bp_ru, pc) && w == dbg_rearm_word(rearm_index);
    }
    if (left) {
        restore_pair(mgmt_bp_ru);
        rearm();
        if (g_is_ss == 0) {
            // passed the breakpoint while running: on without a stop
            return;
        }
    }
    if (step) {
        restore_pair(mgmt_bp_ss);
    }
    // Management breakpoints still placed belong to a command that another
    // stop overtook (a breakpoint hit before the return address, the debug
    // key): take them out, and re-arm the breakpoint a re-arm stood for.
    if (any_placed(mgmt_bp_ss)) {
        restore_pair(mgmt_bp_ss);
    }
    if (any_placed(mgmt_bp_ru)) {
        restore_pair(mgmt_bp_ru);
        rearm();
    }
    if (user >= 0) {
        patch(pc, user_bp[user].insn);
    }
    const bool at_user = user >= 0;

    show_registers(f);
    show_listing(pc, at_user);

    for (;;) {
        // the word at the stop: the program's instruction, or a user
        // breakpoint the program has not executed yet (perhaps just set)
        const uint32_t here = hw_mem_read32(pc);
        switch (_getchar()) {
        case 'b':
            insert_breakpoint();
            break;
        case 'g':
            g_is_ss = 0;
            // the program's own break instruction is skipped
            if (IsBreak(program_word(pc))) {
                f->epc += 4;
            }
            if (at_user) {
                leave_user(f, pc, user);
            }
            return;
        case 's':
            g_is_ss = 1;
            if (at_user) {
                // a breakpoint on the program's own break: step past it as g does
                if (IsBreak(here)) {
                    f->epc += 4;
                }
                leave_user(f, pc, user);
                return;
            }
            if (user_index(pc, here) >= 0) {
                return;
            }
            if (IsBreak(here)) {
                f->epc += 4;
            }
            place_after(mgmt_bp_ss, f, pc, here, DBG_STEP_NEXT, DBG_STEP_TARGET, false);
            return;
        case 'P':
            g_is_ss = 1;
            if (at_user) {
                leave_user(f, pc, user);
                return;
            }
            if (user_index(pc, here) >= 0) {
                return;
            }
            if (!dbg_patchable(f->regs[REG_RA])) {
                con_printf("No return breakpoint at %.8X: not a word of program memory\n",
                           static_cast<unsigned>(f->regs[REG_RA]));
                break;
            }
            // run on past the program's own break, or it stops here again
            if (IsBreak(here)) {
                f->epc += 4;
            }
            place(mgmt_bp_ss[0], f->regs[REG_RA], DBG_STEP_NEXT);
            return;
        default:
            break;
        }
    }
}

} // namespace board
