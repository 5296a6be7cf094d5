#!/usr/bin/env bash
# Makes docs/screenshots/ui-art.png, the contact sheet of the screens' art: every picture of
# assets/art/ui at its own size and at the size a 540x960 screen shows it, the button faces with
# sample labels in their label boxes, sliced pictures stretched the way the screens stretch them, and
# the pieces put together as a HUD, a popup, the win screen, the levels map and the tutorial. The
# labels are only samples: the game draws its texts itself, in the player's language.
# Needs rsvg-convert (librsvg2-bin). Run from anywhere: bash docs/make_ui_art_sheet.sh
set -euo pipefail
cd "$(dirname "$0")/.."
art=assets/art
ui=$art/ui
out=docs/screenshots/ui-art.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sheet=$work/sheet.svg
W=2000
font="Noto Sans, DejaVu Sans, sans-serif"
n=0

calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
size_of() {  # size_of FILE: "width height" of the picture
  head -1 "$1" | sed -n 's/.*width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1 \2/p'
}

# The inside of an SVG file as a nested picture at x y w h (of the part `viewbox` of it, stretched
# when `par` is "none"), its ids given a fresh prefix so several copies of one file can live here.
embed() {
  local file=$1 x=$2 y=$3 w=$4 h=$5 viewbox=${6:-} par=${7:-xMidYMid meet}
  n=$((n + 1))
  [ -n "$viewbox" ] || viewbox="0 0 $(size_of "$file")"
  echo "<svg x=\"$x\" y=\"$y\" width=\"$w\" height=\"$h\" viewBox=\"$viewbox\" preserveAspectRatio=\"$par\">"
  sed -e '1d' -e '$d' -e "s/id=\"\([A-Za-z0-9_]*\)\"/id=\"p$n-\1\"/g" -e "s/url(#\([A-Za-z0-9_]*\))/url(#p$n-\1)/g" "$file"
  echo "</svg>"
}

# A picture by sprite name at x y, scaled by s.
pic() {  # pic NAME x y s
  local w h
  read -r w h <<<"$(size_of "$ui/$1.svg")"
  embed "$ui/$1.svg" "$2" "$3" "$(calc "$w * $4")" "$(calc "$h * $4")"
}

# A sliced picture drawn as the game draws it: the corners at scale s, the edges and the middle
# stretched to fill x y w h. Borders are left bottom right top in the picture's pixels.
slice() {  # slice NAME x y w h s l b r t
  local file=$ui/$1.svg x=$2 y=$3 w=$4 h=$5 s=$6 l=$7 b=$8 r=$9 t=${10} pw ph
  read -r pw ph <<<"$(size_of "$file")"
  local sx=(0 "$l" "$(calc "$pw - $r")") sw=("$l" "$(calc "$pw - $l - $r")" "$r")
  local sy=(0 "$t" "$(calc "$ph - $b")") sh=("$t" "$(calc "$ph - $t - $b")" "$b")
  local dx=("$x" "$(calc "$x + $l * $s")" "$(calc "$x + $w - $r * $s")")
  local dw=("$(calc "$l * $s")" "$(calc "$w - ($l + $r) * $s")" "$(calc "$r * $s")")
  local dy=("$y" "$(calc "$y + $t * $s")" "$(calc "$y + $h - $b * $s")")
  local dh=("$(calc "$t * $s")" "$(calc "$h - ($t + $b) * $s")" "$(calc "$b * $s")")
  for i in 0 1 2; do
    for j in 0 1 2; do
      embed "$file" "${dx[$i]}" "${dy[$j]}" "${dw[$i]}" "${dh[$j]}" "${sx[$i]} ${sy[$j]} ${sw[$i]} ${sh[$j]}" none
    done
  done
}

txt() {  # txt x y size colour anchor TEXT [outline colour] [outline width]
  local stroke=""
  [ -z "${7:-}" ] || stroke=" stroke=\"$7\" stroke-width=\"${8:-6}\" stroke-linejoin=\"round\" paint-order=\"stroke\""
  echo "<text x=\"$1\" y=\"$2\" font-family=\"$font\" font-weight=\"bold\" font-size=\"$3\" fill=\"$4\" text-anchor=\"$5\"$stroke>$6</text>"
}
caption() { echo "<text x=\"$1\" y=\"$2\" font-family=\"$font\" font-size=\"18\" fill=\"${4:-#AEB7D8}\" text-anchor=\"middle\">$3</text>"; }
band() { echo "<rect x=\"0\" y=\"$1\" width=\"$W\" height=\"$2\" fill=\"$3\"/>"; }
heading() {  # heading y TITLE SUBTITLE
  txt 30 "$1" 38 "#FFFFFF" start "$2"
  echo "<text x=\"30\" y=\"$(($1 + 30))\" font-family=\"$font\" font-size=\"20\" fill=\"#AEB7D8\">$3</text>"
}

# A button with a sample label centred in its label box (insets left bottom right top, scaled).
button() {  # button NAME x y w h s LABEL outline [font size]  (w h: the drawn size; sliced when wider)
  local name=$1 x=$2 y=$3 w=$4 h=$5 s=$6 label=$7 outline=$8 size=${9:-50} top=20 bottom=36
  case $name in *_pressed) top=30 bottom=26 ;; esac
  slice "$name" "$x" "$y" "$w" "$h" "$s" 64 73 64 67
  local cy
  cy=$(calc "$y + ($top * $s + $h - $bottom * $s) / 2 + 0.36 * $size * $s")
  txt "$(calc "$x + $w / 2")" "$cy" "$(calc "$size * $s")" "#FFFFFF" middle "$label" "$outline" "$(calc "10 * $s")"
}

# A round button with a glyph in its icon box.
round() {  # round BUTTON GLYPH x y s
  local dy=26
  case $1 in *_pressed) dy=32 ;; esac
  pic "$1" "$3" "$4" "$5"
  embed "$ui/$2.svg" "$(calc "$3 + 32 * $5")" "$(calc "$4 + $dy * $5")" "$(calc "96 * $5")" "$(calc "96 * $5")"
}

{
  H=6530
  echo "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"$W\" height=\"$H\" viewBox=\"0 0 $W $H\">"
  band 0 "$H" "#10132F"
  txt 30 60 46 "#FFFFFF" start "UI art"
  echo "<text x=\"30\" y=\"96\" font-family=\"$font\" font-size=\"22\" fill=\"#AEB7D8\">assets/art/ui: buttons, glyphs, icons, panels, the win screen, the levels map and the tutorial. Labels are samples: the game draws its own texts.</text>"

  # Buttons ------------------------------------------------------------------------------------
  heading 160 "Buttons" "normal and pressed faces (hover is a tint), the disabled face; at the reference size, then sliced wider and taller"
  band 210 560 "#161B47"
  band 770 330 "#E9EDFA"
  x=40
  for c in green:Play:#11602A blue:Levels:#112A74 orange:Watch:#9E3A00 red:Restart:#780E20; do
    IFS=: read -r col label outline <<<"$c"
    button "btn_$col" "$x" 240 384 144 1 "$label" "$outline"
    caption "$((x + 192))" 410 "btn_$col"
    button "btn_${col}_pressed" "$x" 440 384 144 1 "$label" "$outline"
    caption "$((x + 192))" 610 "btn_${col}_pressed"
    x=$((x + 420))
  done
  button btn_disabled 1720 240 240 90 0.625 "Locked" "#5E6575"
  caption 1840 350 "btn_disabled (x0.625)"
  txt 1840 420 22 "#AEB7D8" middle "Phone size (540x960)"
  button btn_green 1744 440 192 72 0.5 "Play" "#11602A"
  button btn_orange_pressed 1744 530 192 72 0.5 "Watch" "#9E3A00"
  caption 1000 660 "label box: 40 px in from the sides, 20 px below the top and 36 px above the bottom (pressed: 30 and 26); white bold text, outlined in the button's dark colour"
  caption 1000 700 "sliced: corners stay, the middle band stretches (border 64, 73, 64, 67)" "#AEB7D8"
  button btn_blue 40 800 700 144 1 "A long label, shrunk to fit" "#112A74" 44
  button btn_green 780 790 300 200 1 "Taller" "#11602A"
  button btn_red 1120 800 384 144 1 "Leave" "#780E20"
  button btn_disabled 1540 800 384 144 1 "Unavailable" "#5E6575" 46
  caption 390 980 "btn_blue sliced to 700 x 144" "#3D4A70"
  caption 930 1020 "btn_green sliced to 300 x 200" "#3D4A70"
  caption 1312 980 "btn_red" "#3D4A70"
  caption 1732 980 "btn_disabled" "#3D4A70"
  button btn_orange 40 1010 400 72 0.5 "Half size, sliced" "#9E3A00"
  caption 620 1060 "at 0.5 (a 540 px wide screen)" "#3D4A70"

  # Round buttons and glyphs --------------------------------------------------------------------
  heading 1170 "Round buttons and glyphs" "btn_round_{green,blue,orange,red}, pressed and disabled, with each white glyph icon_* in the 96 px icon box"
  band 1220 620 "#161B47"
  x=40
  for b in btn_round_green:icon_play btn_round_green_pressed:icon_play btn_round_blue:icon_undo btn_round_blue_pressed:icon_undo \
           btn_round_orange:icon_hint btn_round_orange_pressed:icon_hint btn_round_red:icon_close btn_round_red_pressed:icon_close \
           btn_round_disabled:icon_restart; do
    IFS=: read -r btn glyph <<<"$b"
    round "$btn" "$glyph" "$x" 1240 1
    caption "$((x + 80))" 1420 "${btn#btn_}"
    x=$((x + 215))
  done
  x=40
  y=1450
  for g in undo restart hint home sound_on sound_off music_on music_off settings play close plus \
           extra_tube video map shop arrow_left arrow_right pause check globe chevron_down no_connection clock; do
    round btn_round_blue "icon_$g" "$x" "$y" 0.75
    caption "$((x + 60))" "$((y + 146))" "$g"
    x=$((x + 161))
    if [ "$x" -gt 1900 ]; then x=40 y=$((y + 190)); fi
  done

  # Icons and badges ----------------------------------------------------------------------------
  Y=1920
  heading $Y "Icons and badges" "at their own size on the dark HUD and on a light popup; the last ones at half size (a 540x960 screen)"
  band $((Y + 50)) 470 "#161B47"
  band $((Y + 520)) 470 "#E9EDFA"
  for part in "$((Y + 70)) #AEB7D8" "$((Y + 540)) #3D4A70"; do
    read -r y col <<<"$part"
    x=40
    for i in icon_gem icon_heart icon_heart_empty icon_lock star_filled star_empty badge_video check_done check_empty; do
      pic "$i" "$x" "$y" 1
      caption "$((x + 64))" "$((y + 160))" "$i" "$col"
      x=$((x + 180))
    done
    pic star_mini_filled "$x" "$((y + 32))" 1
    pic star_mini_empty "$((x + 72))" "$((y + 32))" 1
    caption "$((x + 68))" "$((y + 160))" "star_mini_*" "$col"
    x=$((x + 200))
    pic badge_count "$x" "$((y + 24))" 1
    txt "$((x + 40))" "$((y + 79))" 40 "#FFFFFF" middle "3"
    caption "$((x + 40))" "$((y + 160))" "badge_count" "$col"
    y=$((y + 220))
    x=40
    pic gem_badge "$x" "$y" 1
    caption "$((x + 80))" "$((y + 190))" "gem_badge" "$col"
    x=$((x + 200))
    pic star_frame "$x" "$y" 1
    embed "$ui/star_filled.svg" "$((x + 22))" "$((y + 22))" 116 116
    caption "$((x + 80))" "$((y + 190))" "star_frame + star" "$col"
    x=$((x + 200))
    pic star_frame_empty "$x" "$y" 1
    embed "$ui/star_empty.svg" "$((x + 22))" "$((y + 22))" 116 116
    caption "$((x + 80))" "$((y + 190))" "star_frame_empty" "$col"
    x=$((x + 220))
    for i in icon_gem icon_heart icon_heart_empty icon_lock star_filled star_empty badge_video check_done check_empty gem_badge; do
      pic "$i" "$x" "$((y + 40))" 0.5
      x=$((x + 92))
    done
    caption "$((x - 460))" "$((y + 190))" "the same at half size" "$col"
  done
  Y=$((Y + 1050))

  # The sections below are laid out from y = 2540; they move down with the ones above.
  echo "<g transform=\"translate(0 $((Y - 2540 + 20)))\">"
  # Panels ---------------------------------------------------------------------------------------
  heading 2540 "Panels" "hud_bar, panel_pill, panel_dark, panel_inset, popup_frame with ribbon_blue, all sliced to the sizes a screen asks"
  embed "$art/backgrounds/bg_1.svg" 0 2590 "$W" 1080 "0 300 1080 583" "xMidYMid slice"
  # The HUD at 1080 px wide, as on a 1080x1920 screen.
  slice hud_bar 40 2600 1080 200 1 80 80 80 40
  round btn_round_blue icon_home 64 2616 0.8
  slice panel_pill 220 2630 260 100 0.9 56 54 56 54
  pic icon_gem 200 2612 1
  txt 400 2698 48 "#FFFFFF" middle "250"
  txt 560 2660 30 "#AEB7D8" middle "LEVEL"
  txt 560 2720 64 "#FFFFFF" middle "12"
  slice panel_pill 640 2630 330 100 0.9 56 54 56 54
  for k in 0 1 2; do pic icon_heart "$((654 + k * 58))" 2652 0.5; done
  pic icon_heart_empty 828 2652 0.5
  txt 920 2696 34 "#FFFFFF" middle "3/5"
  round btn_round_blue icon_settings 990 2616 0.8
  caption 580 2830 "hud_bar 1080 x 200 with pills, a round button each side (x0.8)"
  # Bottom bar buttons of the game screen.
  round btn_round_blue icon_undo 120 2880 1
  pic badge_count 226 2870 0.8
  txt 258 2910 32 "#FFFFFF" middle "7"
  round btn_round_blue icon_restart 330 2880 1
  round btn_round_orange icon_hint 540 2880 1
  pic badge_count 646 2870 0.8
  txt 678 2910 32 "#FFFFFF" middle "0" "#780E20" 0
  round btn_round_green icon_extra_tube 750 2880 1
  pic badge_video 850 2866 0.5
  round btn_round_blue icon_sound_on 960 2880 1
  caption 600 3070 "the game screen's buttons with count and video badges"
  # The helper line and the lost-star panel.
  slice panel_dark 60 3110 1000 140 1 56 56 56 56
  embed "$art/balls/ball_set1_orange.svg" 90 3130 100 100
  txt 610 3198 44 "#FFFFFF" middle "Select the balls to move"
  slice panel_dark 60 3290 520 200 1 56 56 56 56
  pic star_filled 100 3326 1
  pic star_filled 256 3326 1
  pic star_empty 412 3326 1
  caption 320 3530 "panel_dark: the tutorial's helper line, the lost-star panel"
  # A popup.
  slice popup_frame 1200 2680 720 900 1 96 108 96 96
  slice ribbon_blue 1160 2620 800 200 1 176 56 176 56
  txt 1560 2716 56 "#FFFFFF" middle "Extra tube" "#112A74" 10
  slice panel_inset 1270 2840 580 300 1 48 48 48 48
  embed "$art/tubes/tube_set1_light.svg" 1400 2860 75 270 "0 0 160 576"
  embed "$art/balls/ball_set1_blue.svg" 1407 3060 60 60
  embed "$art/balls/ball_set1_green.svg" 1407 3000 60 60
  pic icon_arrow_right 1490 2940 0.9
  round btn_round_green icon_extra_tube 1610 2910 1
  txt 1560 3200 36 "#2B3270" middle "Add an empty tube?"
  txt 1560 3250 28 "#5E6575" middle "Watch a short video to get one"
  button btn_orange 1290 3310 540 144 1 "Watch" "#9E3A00"
  pic badge_video 1290 3290 0.6
  round btn_round_red icon_close 1830 2780 0.7
  caption 1560 3630 "popup_frame, ribbon_blue, panel_inset, btn_orange with badge_video, close button"

  # Win screen ---------------------------------------------------------------------------------
  heading 3740 "Win screen" "shine_rays (turning, tinted), star_glow, star_big_*, ribbon_red; the goal rows with checks and framed stars"
  embed "$art/backgrounds/bg_3.svg" 0 3790 "$W" 820 "0 600 1080 443" "xMidYMid slice"
  embed "$ui/shine_rays.svg" 320 3800 560 560
  pic star_glow 430 3950 1.3
  pic star_big_filled 260 4010 0.8
  pic star_big_filled 472 3950 1
  pic star_big_empty 740 4010 0.8
  slice ribbon_red 230 4270 740 200 1 176 56 176 56
  txt 600 4366 60 "#FFFFFF" middle "Level complete" "#780E20" 10
  slice popup_frame 1020 3810 940 780 1 96 108 96 96
  y=3880
  for row in "check_done:star_frame:star_filled:Finish without an extra tube" "check_done:star_frame:star_filled:Finish within 3 minutes" \
             "check_empty:star_frame_empty:star_empty:Finish within 40 moves"; do
    IFS=: read -r chk frame star sentence <<<"$row"
    slice panel_inset 1070 "$y" 840 150 1 48 48 48 48
    pic "$chk" 1090 "$((y + 31))" 0.7
    colour="#2B3270"
    [ "$chk" = check_done ] || colour="#8D95A5"
    txt 1200 "$((y + 88))" 34 "$colour" start "$sentence"
    [ "$star" = star_empty ] || pic star_glow "$((1770 - 24))" "$((y - 24))" 0.78
    pic "$frame" 1770 "$((y + 11))" 0.8
    embed "$ui/$star.svg" 1792 "$((y + 31))" 84 84
    y=$((y + 170))
  done
  button btn_blue 1070 4420 400 144 1 "Again" "#112A74"
  button btn_green 1510 4420 400 144 1 "Next" "#11602A"

  # Levels map ----------------------------------------------------------------------------------
  heading 4690 "Levels map" "level_done, level_current with level_glow, level_locked, with the goals' small stars; at their own size and at phone size"
  band 4740 300 "#0B3A6B"
  x=60
  for lv in "level_done:7:3" "level_done:8:2" "level_done:9:1" "level_current:10:0" "level_locked::0" "level_locked::0"; do
    IFS=: read -r name num stars <<<"$lv"
    if [ "$name" = level_current ]; then pic level_glow "$((x - 48))" 4752 1; fi
    pic "$name" "$x" 4800 1
    outline="#2A1870"
    [ "$name" != level_current ] || outline="#9E3A00"
    if [ -n "$num" ]; then txt "$((x + 80))" 4898 60 "#FFFFFF" middle "$num" "$outline" 8; fi
    if [ "$name" = level_done ]; then
      for k in 0 1 2; do
        if [ "$k" -lt "$stars" ]; then s=star_mini_filled; else s=star_mini_empty; fi
        pic "$s" "$((x + 4 + k * 52))" 4960 0.75
      done
    fi
    x=$((x + 220))
  done
  x=1400
  for name in level_done level_current level_locked; do
    pic "$name" "$x" 4840 0.5
    x=$((x + 100))
  done
  caption 1550 4960 "x0.5" "#C8F4FF"

  # Tutorial ----------------------------------------------------------------------------------
  heading 5090 "Tutorial" "tutorial_hand (its pivot is the fingertip) on a tube's top ball; hint_arrow_up and hint_arrow_down with their pivots on two lift points"
  embed "$art/backgrounds/bg_1.svg" 0 5140 "$W" 920 "0 700 1080 497" "xMidYMid slice"
  # Tubes at the board's template scale: 120 px per tube unit (a ball), 240 px per world unit.
  top=5400
  tube() {  # tube x BALLS...: a capacity-4 tube with its balls from the bottom up
    local tx=$1 k=0
    shift
    embed "$art/tubes/tube_set1_dark.svg" "$tx" "$top" 150 540
    for ball in "$@"; do
      embed "$art/balls/ball_set1_$ball.svg" "$((tx + 15))" "$((top + 456 - 120 * k - 60))" 120 120
      k=$((k + 1))
    done
  }
  tube 200 green blue blue orange
  tube 500 orange orange orange
  tube 1100 green blue blue
  tube 1400 blue
  # The hand, 1 world unit: the fingertip just inside the top ball of the first tube.
  embed "$ui/tutorial_hand.svg" "$(calc "275 + 18 - 70 * 240 / 256")" "$(calc "$top + 96 + 18 - 20 * 240 / 256")" 240 240
  # The arrows, 0.5 x 0.625 world units, each pivot on its tube's lift point (0.85 tube units above the rim).
  lift=$(calc "$top - 102")
  embed "$ui/hint_arrow_up.svg" "$(calc "1175 - 60")" "$(calc "$lift - 150 * 0.925")" 120 150
  embed "$ui/hint_arrow_down.svg" "$(calc "1475 - 60")" "$(calc "$lift - 150 * 0.925")" 120 150
  caption 350 6010 "the hand on the first move" "#C8F4FF"
  caption 1325 6010 "a hint: lift from the left tube, pour into the right one" "#C8F4FF"
  echo "</g>"
  echo "</svg>"
} >"$sheet"

mkdir -p "$(dirname "$out")"
rsvg-convert "$sheet" -o "$out"
echo "make_ui_art_sheet: wrote $out"
