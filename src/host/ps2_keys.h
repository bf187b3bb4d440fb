// What a PS/2 keyboard in scan-code set 2 sends for a key of the host's
// keyboard. Keys are named by their USB HID usage (page 7), the numbering of
// physical key positions that SDL's scancodes use too, so the board's keymap
// sees the key where it lies, whatever layout the host has chosen.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// USB HID usages of the keys the window treats specially.
inline constexpr uint32_t USB_KEY_T = 0x17;
inline constexpr uint32_t USB_KEY_LEFT_CTRL = 0xe0;
inline constexpr uint32_t USB_KEY_RIGHT_CTRL = 0xe4;

// The bytes the keyboard sends when the key is pressed (make) or released
// (break): the make code, with the extended prefix 0xe0 for the keys of the
// extended set and the release prefix 0xf0 before the code for a break; Print
// Screen and Pause send their longer sequences (Pause has no break). Empty
// for a key a PS/2 keyboard does not have.
std::vector<uint8_t> ps2_key_codes(uint32_t usb_usage, bool pressed);

} // namespace sim
