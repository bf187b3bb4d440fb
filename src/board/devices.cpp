// The board's device interface records that change at run time.
#include "board/devices.h"

namespace board {

ps2_port ps2_if[2] = {
    {PS2_KIND_NONE, PS2_0_BASE + PS2_STAT, PS2_0_BASE + PS2_DATA},
    {PS2_KIND_NONE, PS2_1_BASE + PS2_STAT, PS2_1_BASE + PS2_DATA},
};

int GetPort(int type) {
    return type == 0 || type == 1 ? 0 : 2;
}

} // namespace board
