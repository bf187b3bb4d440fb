// PS/2 controller driver over the ports' status and data registers.
#include "board/ps2.h"

#include <stdio.h>

#include "board/hw.h"
#include "board/syscalls.h"

namespace board {
namespace {

// The one reply PS2_cmd counts as success; any other byte or a timeout is returned as an error,
// and the command is not sent again.
constexpr uint32_t ACK = 0xfa;
constexpr int32_t BAT_OK = 0xaa;
// Counts of readiness checks for PS2_byte_read, which sleeps 1 ms between two checks: 1000 tries
// wait about a second, 10 tries about 9 ms.
constexpr int INIT_TRIES = 1000;
constexpr int PROBE_TRIES = 10;

constexpr uint32_t CMD_RESET = 0xff;
constexpr uint32_t CMD_DEVICE_ID = 0xf2;
constexpr uint32_t CMD_SCAN_SET = 0xf0;
constexpr uint32_t CMD_LEDS = 0xed;
constexpr uint32_t CMD_STREAM = 0xf4;

// the LED greeting, pass by pass
constexpr uint32_t greeting[] = {2, 4, 1};
// Four passes over three LED patterns at 100 ms each: about 1.2 s when no command fails.
constexpr int GREETING_PASSES = 4;
constexpr unsigned GREETING_MS = 100;

// Polls without sleep or limit, so the caller stays here until the port can take a byte.
void wait_tx(const ps2_port* p) {
    while ((hw_read32(p->stat) & PS2_STAT_TX_READY) == 0) {
    }
}

bool waiting(const ps2_port* p) {
    return (hw_read32(p->stat) & PS2_STAT_RX_READY) != 0;
}

// Both bytes of a two-byte command, each reported under its own message.
int32_t cmd2(int port, uint32_t cmd, uint32_t arg, const char* msg1, const char* msg2) {
    // Both messages are printf formats and must take exactly one 32-bit hexadecimal value, the
    // failed result.
    int32_t r = PS2_cmd(port, cmd, INIT_TRIES);
    if (r != 0) {
        printf(msg1, static_cast<uint32_t>(r));
        return r;
    }
    // The device acknowledges each byte separately, so the argument goes out only after the
    // command was accepted.
    r = PS2_cmd(port, arg, INIT_TRIES);
    if (r != 0) {
        printf(msg2, static_cast<uint32_t>(r));
    }
    return r;
}

int32_t set_leds(int port, uint32_t leds) {
    return cmd2(port, CMD_LEDS, leds, "1. LED error %08X\n", "2. LED error %08X\n");
}

// Returns the device kind, or the first command's error that matters; the kind is stored only at
// the end, so a failure leaves the PS2_KIND_NONE that PS2_init set.
int32_t init_keyboard(int port) {
    printf("PS2_init(%d) - Keyboard detected\n", port);
    int32_t r = PS2_cmd(port, CMD_DEVICE_ID, INIT_TRIES);
    if (r != 0) {
        printf("Get Device-ID error %08X\n", static_cast<uint32_t>(r));
        return r;
    }
    // The identification is only printed: a timeout here shows up in the message but does not stop
    // the set-up.
    int32_t id0 = PS2_byte_read(port, INIT_TRIES);
    int32_t id1 = PS2_byte_read(port, INIT_TRIES);
    printf("PS2_init(%d) - Device-ID: %02X%02X\n", port, static_cast<uint32_t>(id0),
           static_cast<uint32_t>(id1));

    // Argument 0 asks for the current scan code set, which follows the second acknowledgement as a
    // byte of its own.
    r = cmd2(port, CMD_SCAN_SET, 0, "1. Get Scan code error %08X\n",
             "2. Get Scan code error %08X\n");
    if (r != 0) {
        return r;
    }
    int32_t set = PS2_byte_read(port, INIT_TRIES);
    printf("PS2_init(%d) - Current scan code set = %d\n", port, set);
    // A timeout also differs from 2, so set 2 is then selected as well.
    if (set != 2) {
        printf("PS2_init(%d) - Set scan code set = 2\n", port);
        r = cmd2(port, CMD_SCAN_SET, 2, "1. Set Scan code error %08X\n",
                 "2. Set Scan code error %08X\n");
        if (r != 0) {
            return r;
        }
    }

    // an error only cuts the greeting short
    for (int pass = 0; pass < GREETING_PASSES && r == 0; ++pass) {
        for (uint32_t leds : greeting) {
            r = set_leds(port, leds);
            if (r != 0) {
                break;
            }
            sleep(GREETING_MS);
        }
    }
    // Runs even after a failed greeting and replaces its result, so only this command decides
    // whether the keyboard is accepted.
    r = set_leds(port, 0);
    if (r != 0) {
        return r;
    }
    ps2_if[port].kind = PS2_KIND_KEYBOARD;
    return static_cast<int32_t>(PS2_KIND_KEYBOARD);
}

int32_t init_mouse(int port) {
    printf("PS2_init(%d) - Mouse device detected\n", port);
    int32_t r = PS2_cmd(port, CMD_DEVICE_ID, INIT_TRIES);
    if (r != 0) {
        printf("Get Device-ID error %08X\n", static_cast<uint32_t>(r));
        return r;
    }
    int32_t id = PS2_byte_read(port, INIT_TRIES);
    printf("PS2_init(%d) - Device-ID: %02X\n", port, static_cast<uint32_t>(id));
    printf("PS2_init(%d) - Enable stream mode...", port);
    r = PS2_cmd(port, CMD_STREAM, INIT_TRIES);
    if (r != 0) {
        printf("error %08X\n", static_cast<uint32_t>(r));
        return r;
    }
    printf("Success\n");
    ps2_if[port].kind = PS2_KIND_MOUSE;
    return static_cast<int32_t>(PS2_KIND_MOUSE);
}

} // namespace

int PS2_get_num_if() {
    return 2;
}

// Null for a port outside 0 and 1; the public functions rely on this as their range check.
ps2_port* PS2_get_if(int n) {
    return n >= 0 && n < 2 ? &ps2_if[n] : nullptr;
}

void PS2_byte_write(int port, uint32_t b) {
    const ps2_port* p = PS2_get_if(port);
    if (p == nullptr) {
        return;
    }
    wait_tx(p);
    hw_write32(p->data, b & 0xff);
}

// Returns the data register's word, or PS2_TIMEOUT for a bad port or when no check finds a byte.
int32_t PS2_byte_read(int port, int tries) {
    const ps2_port* p = PS2_get_if(port);
    if (p == nullptr) {
        return PS2_TIMEOUT;
    }
    // the first check never waits, so no tries at all count as one
    bool ready = waiting(p);
    for (int i = 1; !ready && i < tries; ++i) {
        sleep(1);
        ready = waiting(p);
    }
    return ready ? static_cast<int32_t>(hw_read32(p->data)) : PS2_TIMEOUT;
}

// Discards input until a whole probe of 10 checks finds nothing, so the result is always
// PS2_TIMEOUT.
int32_t PS2_flush(int port) {
    int32_t r = 0;
    do {
        r = PS2_byte_read(port, PROBE_TRIES);
    } while (r != PS2_TIMEOUT);
    return r;
}

// Returns 0 only for an acknowledgement. Another byte keeps its value under the PS2_NOACK bits, so
// a received 0 is not mistaken for success.
int32_t PS2_cmd(int port, uint32_t byte, int tries) {
    PS2_byte_write(port, byte);
    int32_t r = PS2_byte_read(port, tries);
    if (r == static_cast<int32_t>(ACK)) {
        return 0;
    }
    printf("PS2_cmd(%d): no ACK received. Result = %08X\n", port, static_cast<uint32_t>(r));
    return static_cast<int32_t>(static_cast<uint32_t>(r) | PS2_NOACK);
}

int32_t PS2_init(int port) {
    ps2_port* p = PS2_get_if(port);
    if (p == nullptr) {
        return PS2_TIMEOUT;
    }
    // Cleared first, so that a port whose set-up fails is not left with the kind of an earlier
    // device.
    p->kind = PS2_KIND_NONE;
    hw_write32(p->stat, hw_read32(p->stat) & ~PS2_STAT_PASS);
    printf("PS2_init(%d) - Initialize... ", port);
    // Bytes left from before would otherwise be read as the reply to the reset.
    PS2_flush(port);

    int32_t r = PS2_cmd(port, CMD_RESET, INIT_TRIES);
    if (r != 0) {
        printf("Reset error %08X\n", static_cast<uint32_t>(r));
        return r;
    }
    int32_t bat = PS2_byte_read(port, INIT_TRIES);
    if (bat != BAT_OK) {
        printf("BAT error %08X\n", static_cast<uint32_t>(bat));
        // a byte received instead of the self-test code is still an error,
        // never a device kind
        return bat < 0 ? bat : static_cast<int32_t>(static_cast<uint32_t>(bat) | PS2_NOACK);
    }
    printf("Success\n");

    // a mouse follows its self-test code with its identification 0
    bool mouse = false;
    // Other bytes are skipped; silence for one probe means a keyboard.
    for (;;) {
        int32_t b = PS2_byte_read(port, PROBE_TRIES);
        if (b == 0) {
            mouse = true;
            break;
        }
        if (b == PS2_TIMEOUT) {
            break;
        }
    }
    r = mouse ? init_mouse(port) : init_keyboard(port);
    // Drops leftover input after success and failure alike, before PS2_STAT_PASS is set again;
    // after an error that bit stays clear.
    PS2_flush(port);
    if (r < 0) {
        return r;
    }
    hw_write32(p->stat, hw_read32(p->stat) | PS2_STAT_PASS);
    return r;
}

} // namespace board
