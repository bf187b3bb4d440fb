// System services: board initialisation, the system-call handler, the heap,
// the time services and the file-descriptor layer over the console.
#include "board/syscalls.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "board/console.h"
#include "board/debug.h"
#include "board/hw.h"
#include "board/platform.h"
#include "board/regs.h"

namespace board {

static_assert(EIO == 5 && ESPIPE == 29 && EINVAL == 22 && EMLINK == 31 && ENOENT == 2);
static_assert(S_IFCHR == 8192);

namespace {

// the heap's current end as a board address; 0 until the first request
uint32_t heap_end;

// line length the integer-reading system call accepts
constexpr int SYSCALL_LINE = 32;

int channel_of(int fd) {
    return fd == 2 ? 2 : 0;
}

// One reading of the timer; the seconds are read again so that a second
// boundary between the two registers does not tear the pair.
void timer_now(uint32_t& s, uint32_t& u) {
    do {
        s = hw_read32(sys_timer_sec);
        u = hw_read32(sys_timer_usec);
    } while (hw_read32(sys_timer_sec) != s);
}

uint64_t milliseconds() {
    uint32_t s = 0, u = 0;
    timer_now(s, u);
    return u / 1000 + uint64_t{s} * 1000;
}

// The library's decimal conversion: out-of-range values saturate as its
// strtol does.
int32_t decimal(const char* text) {
    long v = strtol(text, nullptr, 10);
    if (v > INT32_MAX) {
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

} // namespace

void libsys_init() {
    Screen_clr();
    hw_write32(sys_control, 0);
    hw_write32(VGA_CONTROL, 0);
    syscalls_init();
    dbg_init();
    flush(0);
}

void syscalls_init() {
    xcpt_register(XCPT_CODE_SYS, syscalls_handler);
}

uint32_t syscalls_handler(xcpt_frame* frame) {
    uint32_t number = frame->regs[REG_V0];
    uint32_t a0 = frame->regs[REG_A0];
    uint32_t a1 = frame->regs[REG_A1];
    switch (number) {
    case 1:
        sputs(itoa(static_cast<int32_t>(a0)));
        break;
    case 4: {
        // a text without its terminating zero stops at the end of the memory
        // that holds it
        const auto* text = static_cast<const char*>(hw_pointer(a0));
        const uint32_t room = text != nullptr ? hw_extent(a0) : 0;
        for (uint32_t i = 0; i < room && text[i] != '\0'; ++i) {
            _putchar(0, text[i]);
        }
        break;
    }
    case 5: {
        char line[SYSCALL_LINE + 1] = {};
        platform_gets(line, sizeof line);
        frame->regs[REG_V0] = static_cast<uint32_t>(decimal(line));
        break;
    }
    case 8: {
        // the line reader never writes past the memory that holds the buffer
        auto* buffer = static_cast<char*>(hw_pointer(a0));
        const uint32_t room = buffer != nullptr ? hw_extent(a0) : 0;
        const uint32_t size = a1 < room ? a1 : room;
        if (size > 0) {
            platform_gets(buffer, static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
        }
        break;
    }
    case 10:
        _exit(0);
    default:
        sputs("\nUnknown syscall (");
        print_word(number);
        sputs(") at ");
        print_word(xcpt_fault_pc(frame));
        sputs("\n");
        break;
    }
    // continue after the system-call instruction
    frame->epc += 4;
    return 0;
}

char* itoa(int value) {
    static char buffer[12];
    char* p = buffer + sizeof buffer - 1;
    *p = '\0';
    // the magnitude as unsigned, so that the most negative value has one
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (value < 0) {
        *--p = '-';
    }
    return p;
}

char* board_end() {
    return platform_end();
}

void* sbrk(int increment) {
    if (heap_end == 0) {
        heap_end = hw_address_unmapped(board_end());
    }
    uint32_t next = heap_end + static_cast<uint32_t>(increment);
    // beyond the stack top, or past the top of the address space
    if (next > STACK_TOP || (increment > 0 && next < heap_end)) {
        exit(1);
    }
    uint32_t old = heap_end;
    heap_end = next;
    return hw_pointer(old);
}

clock_t times(struct tms* buffer) {
    uint32_t s = 0, u = 0;
    timer_now(s, u);
    if (buffer != nullptr) {
        buffer->tms_utime = static_cast<clock_t>(u / 1000 + uint64_t{s} * 1000);
        buffer->tms_stime = 0;
        buffer->tms_cutime = 0;
        buffer->tms_cstime = 0;
    }
    return static_cast<clock_t>(s);
}

int getrusage(int, struct rusage* usage) {
    if (usage != nullptr) {
        uint32_t s = 0, u = 0;
        timer_now(s, u);
        usage->ru_utime.tv_sec = static_cast<time_t>(s);
        usage->ru_utime.tv_usec = static_cast<suseconds_t>(u);
        usage->ru_stime = usage->ru_utime;
    }
    return 0;
}

int gettimeofday(struct timeval* tv, void*) {
    if (tv != nullptr) {
        uint32_t s = 0, u = 0;
        timer_now(s, u);
        tv->tv_sec = static_cast<time_t>(s);
        tv->tv_usec = static_cast<suseconds_t>(u);
    }
    return 0;
}

int settimeofday(const struct timeval* tv, const struct timezone*) {
    if (tv != nullptr) {
        hw_write32(sys_timer_usec, static_cast<uint32_t>(tv->tv_usec % 1000000));
        hw_write32(sys_timer_sec, static_cast<uint32_t>(tv->tv_sec + tv->tv_usec / 1000000));
    }
    return 0;
}

unsigned int sleep(unsigned int n) {
    uint64_t until = milliseconds() + n;
    while (milliseconds() < until) {
    }
    return 0;
}

int write(int fd, const void* data, int count) {
    int channel = channel_of(fd);
    if (count <= 0) {
        return 0;
    }
    const auto* bytes = static_cast<const char*>(data);
    for (int i = 0; i < count; ++i) {
        _putchar(channel, bytes[i]);
    }
    return count;
}

int read(int fd, void* buffer, int count) {
    int channel = channel_of(fd);
    auto* bytes = static_cast<char*>(buffer);
    int n = 0;
    while (n < count) {
        int c = readchar(channel);
        if (c == 4) {
            return n;
        }
        if (c == '\n' || c == '\r') {
            writechar(channel, '\r');
            writechar(channel, '\n');
            // the pair when it fits, else only the line feed: never past count
            if (count - n >= 2) {
                bytes[n++] = '\r';
            }
            bytes[n++] = '\n';
            return n;
        }
        writechar(channel, c);
        bytes[n++] = static_cast<char>(c);
    }
    return n;
}

int open(const char*, int, int) {
    errno = EIO;
    return -1;
}

int close(int) {
    return 0;
}

int lseek(int, int, int) {
    errno = ESPIPE;
    return -1;
}

int fstat(int, struct stat* st) {
    if (st != nullptr) {
        memset(st, 0, sizeof *st);
        st->st_mode = S_IFCHR;
        st->st_blksize = 0;
    }
    return 0;
}

int isatty(int) {
    return 1;
}

int getpid() {
    return 1;
}

int kill(int, int) {
    errno = EINVAL;
    return -1;
}

int link(const char*, const char*) {
    errno = EMLINK;
    return -1;
}

int unlink(const char*) {
    errno = ENOENT;
    return -1;
}

void _exit(int status) {
    platform_flush_and_halt(status);
}

void exit(int status) {
    platform_exit(status);
}

void libsys_clear_state() {
    heap_end = 0;
    con_kbd = kbd_state{0, false, false};
    for (xcpt_handler& h : g_xcpt_handler) {
        h = nullptr;
    }
    for (xcpt_handler& h : g_irq_handler) {
        h = nullptr;
    }
    for (ps2_port& p : ps2_if) {
        p.kind = PS2_KIND_NONE;
    }
    platform_clear_state();
}

} // namespace board
