#!/usr/bin/env bash
# The board's figures: runs the demo images on the board emulator with
# --stats and prints the emulated instructions of each frame, their mean,
# least and most, and the start-up, for the outline demo and the filled one,
# and the image's size.
# Instruction counts are deterministic: one run of each is the measurement.
#
# usage: tools/board-bench.sh EMULATOR BOARD_BUILD_DIR
set -euo pipefail

emu=${1:?usage: board-bench.sh EMULATOR BOARD_BUILD_DIR}
dir=${2:?usage: board-bench.sh EMULATOR BOARD_BUILD_DIR}

for mode in outline filled; do
  image=$dir/microreyes-board.elf
  [ "$mode" = filled ] && image=$dir/microreyes-board-filled.elf
  if [ ! -f "$image" ]; then
    echo "board-bench: $image is missing (make board)" >&2
    exit 1
  fi
  # the screen's text ends with the carriage return its driver sends after a
  # line feed, so the emulator's first report line starts with one
  stats=$("$emu" "$image" --stats 2>&1 >/dev/null | tr -d '\r' | grep '^microreyes-emu: ') || {
    echo "board-bench: $image did not run to its end" >&2
    exit 1
  }
  # the image's size: code and constants, initialised and zero-initialised
  # data, and the ELF file with its symbols
  if size=$(mips-linux-gnu-size -A "$image" 2>/dev/null); then
    echo "$size" | awk -v file="$(wc -c < "$image")" -v name="$(basename "$image")" '
      $1 == ".text" || $1 == ".rodata" { code += $2 }
      $1 == ".data" || $1 == ".sdata" { data += $2 }
      $1 == ".bss" || $1 == ".sbss" { bss += $2 }
      END {
        printf "%s: %.0f KB of code and constants, %.0f KB of initialised and %.0f KB of zero-initialised data (%.0f KB as an ELF file with symbols)\n",
               name, code / 1024, data / 1024, bss / 1024, file / 1024
      }'
  fi
  echo "$stats" | awk -v mode="$mode" '
    /before the first frame/ { start = $NF }
    /: frame [0-9]+:/ { n++; c = $(NF - 1); sum += c; f[n] = c
                        if (n == 1 || c < lo) lo = c; if (c > hi) hi = c }
    / instructions$/ && !/frame/ { total = $(NF - 1) }
    END {
      if (n == 0) { print "board-bench: no frames counted" > "/dev/stderr"; exit 1 }
      printf "%s demo: emulated instructions per frame (50 MHz, one a cycle)\n", mode
      for (i = 1; i <= n; i++) printf "  frame %2d: %11d  %6.1f M\n", i - 1, f[i], f[i] / 1e6
      printf "  mean %.1f M, least %.1f M, most %.1f M over %d frames\n",
             sum / n / 1e6, lo / 1e6, hi / 1e6, n
      printf "  start-up to the first frame %.2f M; in all %.3f G (%.1f s of board time)\n\n",
             start / 1e6, total / 1e9, total / 50e6
    }'
done
