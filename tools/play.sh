#!/usr/bin/env bash
# Sets everything up, builds an optimised game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=${BALLSORT_PLAY_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALLSORT_TESTS=OFF -DBALLSORT_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target ballsort
exec "$build/app/ballsort" --assets assets "$@"
