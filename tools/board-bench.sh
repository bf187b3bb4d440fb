#!/usr/bin/env bash
# The board's figures: runs the demo images on the board emulator with
# --stats and prints the emulated instructions of each frame, their mean,
# least and most, and the start-up, for the outline demo and the filled one;
# the image's size and the emulator's time for the run (the README's board
# figures come from here). Instruction counts are deterministic: one run of
# each is the measurement.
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
  started=$(date +%s.%N)
  stats=$("$emu" "$image" --stats 2>&1 >/dev/null | tr -d '\r' | grep '^microreyes-emu: ') || {
    echo "board-bench: $image did not run to its end" >&2
    exit 1
  }
  seconds=$(echo "$(date +%s.%N) $started" | awk '{ printf "%.1f", $1 - $2 }')
  # text (code and constants), data, bss as the cross size tool counts them
  read -r text data bss _ < <(mips-linux-gnu-size "$image" | tail -1)
  file_kb=$(( ($(stat -c %s "$image") + 1023) / 1024 ))
  # the goals of one frame's mean, in emulated instructions
  goal=20000000
  [ "$mode" = filled ] && goal=60000000
  echo "$stats" | awk -v mode="$mode" -v secs="$seconds" -v text="$text" -v data="$data" \
    -v goal="$goal" \
    -v bss="$bss" -v file_kb="$file_kb" '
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
      printf "  goal: a mean of at most %.0f M (%s)\n", goal / 1e6,
             sum / n <= goal ? "met" : "not met"
      printf "  start-up to the first frame %.2f M; in all %.3f G (%.1f s of board time)\n",
             start / 1e6, total / 1e9, total / 50e6
      printf "  the emulator took %s s\n", secs
      printf "  image: %d KB of code and constants, %d KB of initialised and %d KB of\n",
             (text + 1023) / 1024, (data + 1023) / 1024, (bss + 1023) / 1024
      printf "  zero-initialised data (%d KB as an ELF file with symbols)\n\n", file_kb
    }'
done
