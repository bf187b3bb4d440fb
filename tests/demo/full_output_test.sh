#!/bin/sh
# The demo launcher with an output stream that cannot be written: status 1,
# and "microreyes-demo: cannot write output: ..." as the last line of the
# error stream when only the standard output fails.
launcher="$1"

err=$("$launcher" 2>&1 >/dev/full)
status=$?
last=$(printf '%s\n' "$err" | tail -n 1)
echo "stdout full: status $status, last line: $last"
[ "$status" -eq 1 ] || exit 1
case "$last" in
'microreyes-demo: cannot write output: '*) ;;
*) exit 1 ;;
esac

"$launcher" >/dev/null 2>/dev/full
status=$?
echo "stderr full: status $status"
[ "$status" -eq 1 ] || exit 1
