#!/usr/bin/env bash
# Builds the sound generator on its own (release build, outside the game's tree so a half-written
# folder elsewhere cannot stop it) and writes every file of assets/sounds again, byte for byte,
# then decodes and checks what it wrote. Extra arguments go to the generator (e.g. --only move).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${SOUNDGEN_BUILD:-build/soundgen}
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S tools/soundgen -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ballsort-soundgen
"$build/ballsort-soundgen" --out assets/sounds "$@"
"$build/ballsort-soundgen" --out assets/sounds --check >/dev/null
