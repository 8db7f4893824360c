#!/usr/bin/env bash
# Runs the window test on a display of its own (Xvfb), so it needs no desktop.
#   run_window_test.sh <test program or ""> <artefact folder>
# Exit 77 (skipped) when the program was not built (no FLTK) or Xvfb is missing.
set -u
program=$1
out=$2
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "window test: skipped, the window was not built (FLTK 1.3 missing: apt-get install libfltk1.3-dev)"
  exit 77
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "window test: skipped, Xvfb is missing (apt-get install xvfb)"
  exit 77
fi
mkdir -p "$out"
[ -n "${TMPDIR:-}" ] && mkdir -p "$TMPDIR"  # named by the test's environment, not made
displayfile=$out/display
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>"$out/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
display=$(head -n 1 "$displayfile")
if [ -z "$display" ]; then
  echo "window test: Xvfb did not start" >&2
  cat "$out/xvfb.log" >&2
  exit 1
fi
# Under the sanitizers: two leaks of FLTK and fontconfig are not ours
# (window_lsan.supp); full stacks, so that only their own allocations match.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/window_lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
DISPLAY=":$display" TW_WINDOW_ARTEFACTS="$out" "$program"
