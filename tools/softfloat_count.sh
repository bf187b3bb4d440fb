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
names=(- mulsf3 addsf3 subsf3 divsf3 muldf3 adddf3 subdf3 divdf3 eqsf2 ltsf2 gtsf2
       eqdf2 ltdf2 gtdf2 extendsfdf2 truncdfsf2 fixsfsi fixdfsi floatsisf floatsidf
       fixunssfsi fixunsdfsi floatunsisf floatunsidf)
count() {
  mips-linux-gnu-g++ $flags -DSF_ROUTINE="$1" -static -nostdlib -Wl,-e,_start -o "$out/prog$1" \
    tools/softfloat_count.cpp "${objs[@]}"
  qemu-mips -singlestep -d exec,nochain -D "$out/log$1" "$out/prog$1"
  # every instruction executed outside the harness's own functions (routine
  # numbers as in softfloat_count.cpp, from 1)
  awk '/^Trace/ && $NF != "_start" && $NF !~ /harness_/ { n++ } END { print n + 0 }' "$out/log$1"
}
for i in $(seq 1 $((${#names[@]} - 1))); do
  n=$(count "$i")
  awk -v n="$n" -v name="${names[$i]}" 'BEGIN { printf "%-14s %6.1f\n", "__" name, n / 1000 }'
done
