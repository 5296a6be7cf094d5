#!/usr/bin/env bash
# Makes the program's icon from the game's own art: two tubes of the first tube set with balls of the
# first ball set, on the first background, in a rounded square. Writes packaging/icons/ballsort.svg and
# its PNG renderings at the sizes of the desktop's icon theme (rsvg-convert, from librsvg2-bin). The
# output is committed; run this again after changing the art it is made from.
set -euo pipefail
cd "$(dirname "$0")/.."
art=assets/art
out=packaging/icons

# The inside of an SVG file (between its first and last line) as a nested picture at x y w h, with
# its ids given a prefix so that several copies of one file can live in one picture.
embed() {
  local file=$1 prefix=$2 x=$3 y=$4 w=$5 h=$6 viewbox=${7:-}
  [ -n "$viewbox" ] || viewbox=$(head -1 "$file" | sed -n 's/.*viewBox="\([^"]*\)".*/\1/p')
  echo "  <svg x=\"$x\" y=\"$y\" width=\"$w\" height=\"$h\" viewBox=\"$viewbox\" preserveAspectRatio=\"xMidYMid slice\">"
  sed -e '1d' -e '$d' \
      -e "s/id=\"\([A-Za-z0-9_]*\)\"/id=\"$prefix-\1\"/g" \
      -e "s/url(#\([A-Za-z0-9_]*\))/url(#$prefix-\1)/g" "$file"
  echo "  </svg>"
}

# Tubes 420 px tall (160 x 576 in the art), so one slot is 128 * 420 / 576 = 93.33 px; the bottom
# slot's centre is 0.7 slots above the tube's bottom edge, as in the game.
tube_h=420 tube_w=116.67 slot=93.33 top=46
ball() {  # prefix colour tube_x k
  local cx cy
  cx=$(awk -v x="$3" -v w="$tube_w" 'BEGIN { printf "%.2f", x + w / 2 }')
  cy=$(awk -v t="$top" -v h="$tube_h" -v s="$slot" -v k="$4" 'BEGIN { printf "%.2f", t + h - (0.7 + k) * s }')
  embed "$art/balls/ball_set1_$2.svg" "$1" \
        "$(awk -v c="$cx" -v s="$slot" 'BEGIN { printf "%.2f", c - s / 2 }')" \
        "$(awk -v c="$cy" -v s="$slot" 'BEGIN { printf "%.2f", c - s / 2 }')" "$slot" "$slot"
}

left=119.33 right=276
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="512" height="512" viewBox="0 0 512 512">'
  echo '  <defs><clipPath id="corner"><rect x="16" y="16" width="480" height="480" rx="96"/></clipPath></defs>'
  echo '  <g clip-path="url(#corner)">'
  embed "$art/backgrounds/bg_1.svg" bg 16 16 480 480 "0 0 1080 1080"
  echo '  </g>'
  embed "$art/tubes/tube_set1_light.svg" t1 "$left" "$top" "$tube_w" "$tube_h"
  embed "$art/tubes/tube_set1_light.svg" t2 "$right" "$top" "$tube_w" "$tube_h"
  ball b1 green "$left" 0
  ball b2 blue "$left" 1
  ball b3 blue "$left" 2
  ball b4 blue "$left" 3
  ball b5 orange "$right" 0
  ball b6 orange "$right" 1
  ball b7 green "$right" 2
  echo '</svg>'
} > "$out/ballsort.svg"

for size in 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$out/ballsort.svg" -o "$out/ballsort-$size.png"
done
echo "make_icons: wrote $out/ballsort.svg and PNGs of 48 to 512 pixels"
