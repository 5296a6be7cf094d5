#!/usr/bin/env bash
# Makes the pictures in docs/screenshots/ from the game itself, headless (no display needed): the
# game runs on its virtual clock with a script, lays itself out for a phone screen and draws each
# picture through the same renderer as its window. Run from anywhere:
#   bash docs/make_screenshots.sh            (builds build/release first)
#   bash docs/make_screenshots.sh screens    (only the pictures of the game screen and its popups)
# BALLSORT_SHOTS_BUILD chooses another build folder, BALLSORT_SHOTS_GAME a program already built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BALLSORT_SHOTS_BUILD:-build/release}
game=${BALLSORT_SHOTS_GAME:-}  # a game already built, to take the pictures with it instead
if [ -z "$game" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALLSORT_TESTS=OFF -DBALLSORT_BENCH=OFF >/dev/null
  cmake --build "$build" --target ballsort >/dev/null
  game="$build/app/ballsort"
fi
out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first path's first five levels are the beginners' (drawn larger); the boards shown come after
# them: level 6 a capacity-4 board of the catalogue, level 7 a capacity-5 one (a hidden-balls level
# by its number), level 8 one pour from a win, level 9 the same capacity-5 board with nothing hidden.
mkdir -p "$work/levels"
for f in classic casual epic basic; do cp "assets/levels/$f.txt" "$work/levels/"; done
{
  head -n 5 assets/levels/Levels.txt
  sed -n 937p assets/levels/Levels.txt
  sed -n 890p assets/levels/epic.txt
  echo "[[1,1,1,1],[2,2,2,2],[3,3,3,3],[4,4,4,4],[5,5,5],[5],[6,6,6,6],[7,7,7,7],[]]"
  sed -n 890p assets/levels/epic.txt
} >"$work/levels/Levels.txt"

run() {  # run NAME [ARGS...]: plays $work/NAME.script on a fresh profile
  local name=$1
  shift
  "$game" --headless --seed 1 --profile "$work/profile-$name" --assets assets --levels "$work/levels" \
    --script "$work/$name.script" "$@" >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 1; }
}

# The game screen, its popups, the hints, the tutorials and the win screen, at both phone sizes. They
# play the real first levels (the tutorials fit only those boards) with two boards of our own among
# them: level 8 one pour from the win (before the hint tutorial, which takes the taps of every level
# from 10 on until it is played), level 15 one pour from a position that cannot be won.
screens() {
  mkdir -p "$work/screens"
  { head -n 7 assets/levels/Levels.txt
    echo "[[1,1,1,1],[2,2,2,2],[3,3,3],[3],[]]"
    sed -n 9,14p assets/levels/Levels.txt
    echo "[[1,1,1,2],[3,3,2,3],[1,3,2,2],[]]"; } >"$work/screens/Levels.txt"
  for f in classic casual epic basic; do cp "assets/levels/$f.txt" "$work/screens/"; done
  # No ads: a rewarded offer pays at once, so the extra tube comes without a clip in front of it.
  echo '{"ads": "off"}' >"$work/noads.json"
  local size w h
  for size in 540x960 1080x1920; do
    w=${size%x*}
    h=${size#*x}
    shot() {  # shot NAME LEVEL SCRIPT-LINES: a fresh profile on LEVEL, the lines, then the picture
      local name=$1 level=$2
      shift 2
      { echo "screen-size $w $h"; echo "progress max-level $level"; echo "progress level $level"
        echo "wait-loaded"; printf '%s\n' "$@"; echo "screenshot $out/$name-$size.png"; } \
        >"$work/$name-$size.script"
      "$game" --headless --seed 1 --profile "$work/profile-$name-$size" --assets assets \
        --levels "$work/screens" --config "$work/noads.json" --script "$work/$name-$size.script" \
        >"$work/$name-$size.log" 2>&1 || { cat "$work/$name-$size.log"; exit 1; }
    }
    shot start 6 "frames 30" "press HudHomeButton" "frames 40"
    shot tutorial-hand-level1 1 "frames 60"
    shot game-hud 6 "frames 60"
    for popup in lives extratube backtomenu restart undo extrahints novideo rate; do
      shot "popup-$popup" 6 "frames 60" "popup $popup" "frames 30"
    done
    shot popup-hints-lost 15 "frames 60" "hint" "frames 60" "tube 1" "frames 5" "tube 3" "frames 60" "hint" \
      "frames 90"
    shot hint-tutorial-level10 10 "frames 90"
    shot hint-arrows 11 "frames 60" "hint" "frames 60"
    shot win-three-stars 8 "frames 60" "tube 3" "frames 5" "tube 2" "frames 420"
    shot lost-star-panel 8 "frames 60" "reward extratube" "frames 110"
    shot win-lost-star 8 "frames 60" "reward extratube" "frames 200" "tube 3" "frames 5" "tube 2" \
      "frames 420"
  done
}
if [ "${1:-}" = screens ]; then
  screens
  ls -1 "$out"
  exit 0
fi
screens

# A capacity-4 board at two phone sizes, then a pour under way.
cat >"$work/capacity4.script" <<SCRIPT
progress max-level 9
progress level 6
screen-size 540 960
frames 40
screenshot $out/board-capacity4-540x960.png
screen-size 1080 1920
frames 2
screenshot $out/board-capacity4-1080x1920.png
screen-size 540 960
tube 1
frames 4
tube 11
frames 18
screenshot $out/pour-540x960.png
SCRIPT
run capacity4

# A capacity-5 board, on the light Meadow background (the tubes take their light look).
cat >"$work/capacity5.script" <<SCRIPT
progress max-level 10
progress level 9
screen-size 540 960
frames 30
skin backgrounds 5
frames 10
screenshot $out/board-capacity5-540x960.png
screen-size 1080 1920
frames 2
screenshot $out/board-capacity5-1080x1920.png
SCRIPT
run capacity5

# The same board as a hidden-balls level: only each tube's top ball shows.
cat >"$work/hidden.script" <<SCRIPT
progress max-level 9
progress level 7
screen-size 540 960
frames 40
screenshot $out/hidden-capacity5-540x960.png
SCRIPT
run hidden

# The last pour of a level, and every tube celebrating, caught mid-beat, for each tube set.
names=(glass-glowing lab-shaking neon-dancing royal-flipping)
for set in 0 1 2 3; do
  cat >"$work/celebration$set.script" <<SCRIPT
progress max-level 9
progress level 8
screen-size 540 960
frames 40
skin tubes $set
frames 5
tube 5
frames 2
tube 4
frames 62
screenshot $out/celebration-${names[$set]}-540x960.png
SCRIPT
  run "celebration$set"
done

# The screens around a level, on the game's own levels: `menu NAME` plays $work/NAME.script on a
# fresh profile, with a settings file when $work/NAME.json exists.
menu() {
  local config=()
  [ -f "$work/$1.json" ] && config=(--config "$work/$1.json")
  "$game" --headless --seed 1 --profile "$work/profile-$1" --assets assets "${config[@]}" \
    --script "$work/$1.script" >"$work/$1.log" 2>&1 || { cat "$work/$1.log"; exit 1; }
}
# From a level to the start screen (the game enters the current level once the services answer).
# The profile is past the first levels' tutorials and short of the hint tutorial's (level 10 on),
# which keep the player in their level until played.
to_start="progress max-level 9
progress level 6
wait-loaded
frames 5
popup backtomenu
frames 5
press BackToMenuPopupConfirm
frames 5"

# The loading screen, held up by app services that take an hour to answer.
echo '{"services": {"dependency_delay_seconds": 3600}}' >"$work/loading.json"
cat >"$work/loading.script" <<SCRIPT
screen-size 540 960
frames 70
screenshot $out/loading-540x960.png
screen-size 1080 1920
frames 2
screenshot $out/loading-1080x1920.png
SCRIPT
menu loading

# The start screen with its decoration, the levels map on each of the five paths (the first one
# played up to level 12, the others still locked), and the shop in each category.
{
  echo "screen-size 540 960"
  echo "$to_start"
  echo "progress max-level 12"
  echo "frames 90"
  echo "screenshot $out/start-540x960.png"
  echo "screen-size 1080 1920"
  echo "frames 2"
  echo "screenshot $out/start-1080x1920.png"
  echo "screen-size 540 960"
  echo "press StartLevelsButton"
  for path in 0 1 2 3 4; do
    [ "$path" -gt 0 ] && echo "press MapNextPath"
    echo "frames 90"
    echo "screenshot $out/map-path$path-540x960.png"
    echo "screen-size 1080 1920"
    echo "frames 2"
    echo "screenshot $out/map-path$path-1080x1920.png"
    echo "screen-size 540 960"
  done
  echo "press LevelsPageClose"
  echo "gems add 350"
  echo "press StartShopButton"
  for tab in balls tubes backgrounds; do
    echo "shop tab $tab"
    echo "frames 20"
    echo "screenshot $out/shop-$tab-540x960.png"
    echo "screen-size 1080 1920"
    echo "frames 2"
    echo "screenshot $out/shop-$tab-1080x1920.png"
    echo "screen-size 540 960"
  done
} >"$work/menus.script"
menu menus

# The game screen in the languages that draw most differently, chosen in the start screen's selector.
languages=("0:العربية:arabic" "14:ไทย:thai" "16:中文:chinese" "12:Русский:russian" "4:Deutsch:german")
for entry in "${languages[@]}"; do
  IFS=: read -r index name tag <<<"$entry"
  cat >"$work/game-$tag.script" <<SCRIPT
screen-size 540 960
$to_start
press StartLanguage
frames 5
press "Item $index: $name"
frames 5
press StartPlayButton
frames 60
screenshot $out/game-$tag-540x960.png
screen-size 1080 1920
frames 2
screenshot $out/game-$tag-1080x1920.png
SCRIPT
  menu "game-$tag"
done

ls -1 "$out"
