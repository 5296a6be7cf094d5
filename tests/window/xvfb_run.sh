#!/usr/bin/env bash
# Runs the window tests that need a display on a private X server of their own, then stops it.
# Exits 77 (skipped) when Xvfb or xdotool is not installed. A second argument chooses the tests (a
# GoogleTest filter), the end-to-end window tests unless told otherwise.
set -u
tests=$1
filter=${2:-${BALLSORT_WINDOW_FILTER:-WindowEndToEnd.DISABLED_*}}
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
  echo "Xvfb or xdotool is not installed: the window test is skipped"
  exit 77
fi
work=$(mktemp -d)
# The server picks a free display number itself and writes it to the file.
Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
echo "window test on display $DISPLAY"
"$tests" --gtest_also_run_disabled_tests --gtest_filter="$filter"
