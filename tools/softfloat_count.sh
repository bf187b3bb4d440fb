#!/usr/bin/env bash
# Average MIPS-I instruction count per call of each soft-float routine on
# typical operands, counted under qemu-mips one instruction at a time.
# Needs g++-mips-linux-gnu and qemu-user. Usage:
#   tools/softfloat_count.sh             the routines of src/board/softfloat
#   tools/softfloat_count.sh FILE...     the same routines from other objects
#                                        or archives (e.g. libgcc's, built for
#                                        the board), for comparison
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
flags="-std=c++20 -O2 -march=mips1 -EB -msoft-float -mno-abicalls -fno-pic -G0 -ffp-contract=off
       -fno-exceptions -fno-rtti -ffreestanding -Isrc"
objs=()
if [ $# -gt 0 ]; then
  for f in "$@"; do objs+=("$(realpath "$f")"); done
else
  for f in single double compare convert; do
    mips-linux-gnu-g++ $flags -c "src/board/softfloat/$f.cpp" -o "$out/$f.o"
    objs+=("$out/$f.o")
  done
fi
# the routines' board names, from the list the code declares them by
mapfile -t names < <(sed -n -e 's/^ *X(\([a-z0-9_]*\), *SF_NAME,.*/__\1/p' \
  -e 's/^ *X(\([a-z0-9_]*\), *SF_LIBM_NAME,.*/\1/p' src/board/softfloat/routines.h)
defined=$(mips-linux-gnu-nm --defined-only "${objs[@]}" 2>/dev/null | awk '{ print $NF }')
count() {
  mips-linux-gnu-g++ $flags -DSF_ROUTINE="$1" -static -nostdlib -Wl,-e,_start -o "$out/prog$1" \
    tools/softfloat_count.cpp "${objs[@]}"
  qemu-mips -singlestep -d exec,nochain -D "$out/log$1" "$out/prog$1"
  # every instruction executed outside the harness's own functions
  awk '/^Trace/ && $NF != "_start" && $NF !~ /harness_/ { n++ } END { print n + 0 }' "$out/log$1"
}
for name in "${names[@]}"; do
  if ! grep -qx -- "$name" <<<"$defined"; then
    printf "%-14s %6s\n" "$name" "-" # not in the objects counted
    continue
  fi
  n=$(count "$name")
  awk -v n="$n" -v name="$name" 'BEGIN { printf "%-14s %6.1f\n", name, n / 1000 }'
done
