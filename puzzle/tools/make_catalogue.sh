#!/usr/bin/env bash
# Makes the level catalogue (assets/levels/*.txt) and the move-limit tables
# (puzzle/MovesLimitTables.h) from the path profiles and the recorded seeds below, then validates
# them. The same commands give the same bytes. Run from anywhere; needs a configured build folder
# (BUILD, default build/puzzle-tools-rel) where it builds ballsort-levels.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
build="${BUILD:-build/puzzle-tools-rel}"
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target ballsort-levels
tool="$build/puzzle/tools/ballsort-levels"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# profile  resource  seed
paths=(
  "challenge Levels  1001"
  "classic   classic 2002"
  "casual    casual  3003"
  "epic      epic    4004"
  "basic     basic   5005"
)
for entry in "${paths[@]}"; do
  read -r profile resource seed <<<"$entry"
  "$tool" generate --profile "puzzle/tools/profiles/$profile.json" --seed "$seed" --out "$work/$profile"
  # The sorter appends, so start from an empty file.
  rm -f "assets/levels/$resource.txt"
  "$tool" sort --input "$work/$profile/AllLevels.txt" --bands "$work/$profile/bands.json" --seed "$seed" \
    --output "assets/levels/$resource.txt"
done

"$tool" tables --levels assets/levels --profiles puzzle/tools/profiles --output puzzle/MovesLimitTables.h
clang-format-14 -i puzzle/MovesLimitTables.h
# The validator reads the tables compiled in, so build again before checking.
cmake --build "$build" --target ballsort-levels
"$tool" validate --levels assets/levels
# The difficulty curves, for review with the level files.
"$tool" stats --levels assets/levels --out docs/levels
