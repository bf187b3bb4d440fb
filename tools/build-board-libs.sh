#!/usr/bin/env bash
# Builds the board image's libraries into a cached prefix: newlib's C library
# and libm for mips-elf (without its own system calls; the board runtime
# provides them), and the soft-float and 64-bit integer routines from the
# compiler's libgcc sources, all with the board's flags. The cross compiler's
# own libgcc is MIPS32r2 hard-float and is never linked.
#
# usage: tools/build-board-libs.sh PREFIX
# PREFIX/lib holds libc.a, libm.a and libboardgcc.a, PREFIX/include newlib's
# headers. A prefix built by the same script with the same sources and
# compiler is reused as it is.
set -euo pipefail

prefix=${1:?usage: build-board-libs.sh PREFIX}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
# the module's soft-float routines, one X(name, ...) line each
routines_h=$(cd "$(dirname "$0")/.." && pwd)/src/board/softfloat/routines.h
# the sources' paths (in newlib's assert strings) as the same wherever the
# tree is checked out
map_flags="-ffile-prefix-map=$prefix=/board-libs"

cross=mips-linux-gnu
newlib_tar=/usr/src/newlib/newlib-3.3.0.tar.xz
gcc_tar=/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz
board_flags="-march=mips1 -EB -msoft-float -mno-abicalls -fno-pic -G0 -ffp-contract=off"
# the cross compiler is a Linux one: newlib must not see the Linux macros (they
# switch it to glibc's large-file and reentrancy conventions)
board_flags="$board_flags -U__linux__ -U__linux -Ulinux -U__gnu_linux__ -U__unix__ -U__unix -Uunix"
opt_flags="-O2 -g0"
jobs=${BOARD_LIBS_JOBS:-6}

# --- packages ---------------------------------------------------------------
need=()
for pkg in gcc-mips-linux-gnu g++-mips-linux-gnu binutils-mips-linux-gnu newlib-source gcc-12-source; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
  else
    echo "build-board-libs: the board build needs the Debian packages: ${need[*]} (apt-get install ${need[*]})" >&2
    exit 1
  fi
fi

# --- cache ------------------------------------------------------------------
script_sum=$(cat "$0" "$routines_h" | sha256sum | cut -d' ' -f1)
stamp_text="$script_sum $(stat -c %s-%Y "$newlib_tar" "$gcc_tar" | tr '\n' ' ') $($cross-gcc -dumpfullversion)"
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$stamp_text" ]; then
  exit 0
fi
rm -rf "$prefix/lib" "$prefix/include" "$prefix/work" "$prefix/stamp"
work=$prefix/work
mkdir -p "$work" "$prefix/lib" "$prefix/include"
start=$(date +%s)

# --- newlib -----------------------------------------------------------------
echo "build-board-libs: newlib (C library and libm for mips-elf)"
tar xf "$newlib_tar" -C "$work"
src=$(echo "$work"/newlib-*)
mkdir -p "$work/newlib-build"
(
  cd "$work/newlib-build"
  "$src/configure" --target=mips-elf --prefix="$work/newlib-install" \
    --disable-newlib-supplied-syscalls --disable-multilib --disable-nls \
    --enable-newlib-io-long-long --disable-newlib-multithread \
    CC_FOR_TARGET="$cross-gcc" AR_FOR_TARGET="$cross-ar" AS_FOR_TARGET="$cross-as" \
    LD_FOR_TARGET="$cross-ld" NM_FOR_TARGET="$cross-nm" RANLIB_FOR_TARGET="$cross-ranlib" \
    OBJDUMP_FOR_TARGET="$cross-objdump" STRIP_FOR_TARGET="$cross-strip" \
    CFLAGS_FOR_TARGET="$board_flags $opt_flags $map_flags" >configure.log 2>&1 \
    || { tail -30 configure.log >&2; exit 1; }
  make -j"$jobs" all-target-newlib >make.log 2>&1 || { tail -40 make.log >&2; exit 1; }
  make install-target-newlib >install.log 2>&1 || { tail -40 install.log >&2; exit 1; }
)
cp "$work/newlib-install/mips-elf/lib/libc.a" "$work/newlib-install/mips-elf/lib/libm.a" "$prefix/lib/"
cp -r "$work/newlib-install/mips-elf/include/." "$prefix/include/"

# --- soft-float and 64-bit routines from libgcc -----------------------------
echo "build-board-libs: soft-float and 64-bit integer routines (libgcc sources)"
tar xf "$gcc_tar" -C "$work" --wildcards 'gcc-*/libgcc/*' 'gcc-*/include/*'
gsrc=$(echo "$work"/gcc-*)
lg=$gsrc/libgcc
obj=$work/libgcc-obj
mkdir -p "$obj/include"
# the few configuration headers libgcc2.c expects from a gcc build tree
cat >"$obj/include/tconfig.h" <<'H'
#define IN_LIBGCC2 1
H
cat >"$obj/include/tsystem.h" <<'H'
#include <stddef.h>
#include <limits.h>
#include <float.h>
#ifndef abort
extern void abort(void) __attribute__((__noreturn__));
#endif
H
: >"$obj/include/coretypes.h"
: >"$obj/include/libgcc_tm.h"
cat >"$obj/include/tm.h" <<'H'
#define BITS_PER_UNIT 8
#define UNITS_PER_WORD 4
#define MIN_UNITS_PER_WORD 4
#define LIBGCC2_UNITS_PER_WORD 4
#define LONG_LONG_TYPE_SIZE 64
H
cp "$lg/config/mips/sfp-machine.h" "$obj/include/sfp-machine.h"
gcc_include=$($cross-gcc -print-file-name=include)
cflags="$board_flags $opt_flags $map_flags -nostdinc -isystem $gcc_include -isystem $prefix/include -fbuilding-libgcc -fno-stack-protector -fvisibility=hidden -DIN_LIBGCC2 -D__GCC_FLOAT_NOT_NEEDED -I$obj/include -I$lg -I$lg/soft-fp -I$gsrc/include"
objs=()
# 64-bit integer arithmetic and the bit helpers the compiler calls
for f in _clz _muldi3 _negdi2 _lshrdi3 _ashldi3 _ashrdi3 _cmpdi2 _ucmpdi2 _clzsi2 _ctzsi2 _ffssi2 \
  _clzdi2 _ctzdi2 _ffsdi2 _popcount_tab _popcountsi2 _popcountdi2 _paritysi2 _paritydi2 \
  _bswapsi2 _bswapdi2 _divdi3 _moddi3 _divmoddi4 _udivdi3 _umoddi3 _udivmoddi4 _udiv_w_sdiv \
  _mulvsi3 _mulvdi3 _addvsi3 _addvdi3 _subvsi3 _subvdi3 _negvsi2 _negvdi2 _absvsi2 _absvdi2; do
  $cross-gcc $cflags -DL$f -c "$lg/libgcc2.c" -o "$obj/$f.o"
  objs+=("$obj/$f.o")
done
# single and double precision soft float: the compiler's file of each routine
# of the module (which the board links instead; these are for comparison
# counts), where the routine has a file of its own (__nesf2 and __ltsf2 are
# in eqsf2.c and lesf2.c, sqrtf is no libgcc routine), and the 64-bit
# conversions the module leaves to libgcc
module=$(sed -n 's/^ *X(\([a-z0-9_]*\), *SF_NAME,.*/\1/p' "$routines_h")
[ -n "$module" ] || { echo "build-board-libs: no routine in $routines_h" >&2; exit 1; }
for f in $module fixsfdi fixunssfdi floatundisf fixunsdfdi floatundidf; do
  [ -f "$lg/soft-fp/$f.c" ] || continue
  $cross-gcc $cflags -Wno-missing-prototypes -c "$lg/soft-fp/$f.c" -o "$obj/$f.o"
  objs+=("$obj/$f.o")
done
rm -f "$prefix/lib/libboardgcc.a"
$cross-ar rcs "$prefix/lib/libboardgcc.a" "${objs[@]}"

rm -rf "$work"
echo "$stamp_text" >"$prefix/stamp"
echo "build-board-libs: done in $(( $(date +%s) - start )) s"
