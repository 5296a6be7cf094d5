#!/usr/bin/env bash
# Installs the built game into a temporary prefix, checks that every file is in its XDG place and
# well formed, and starts the installed game headless from another folder: it must find its own
# assets there and set up a level.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ballsort-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
prefix=$work/prefix
id=$(sed -n 's/^BALLSORT_APP_ID:STRING=//p' "$build/CMakeCache.txt")
[ -n "$id" ] || fail "no BALLSORT_APP_ID in the build's cache"

expected=(
  bin/ballsort bin/ballsort-levels
  share/ballsort/art/manifest.json share/ballsort/levels/Levels.txt share/ballsort/fonts.json
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  share/icons/hicolor/scalable/apps/ballsort.svg
  share/man/man6/ballsort.6.gz
)
for size in 48 64 128 256 512; do expected+=("share/icons/hicolor/${size}x${size}/apps/ballsort.png"); done
for f in "${expected[@]}"; do [ -s "$prefix/$f" ] || fail "$f is missing from the install"; done
[ -x "$prefix/bin/ballsort" ] || fail "bin/ballsort is not executable"
# The PNG icons are the sizes their folders say.
for size in 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/ballsort.png
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ printf "%d %d", $3 * 256 + $4, $7 * 256 + $8 }')
  [ "$dims" = "$size $size" ] || fail "the ${size}x${size} icon is $dims"
done
# Notes for the asset makers stay in the source tree.
[ -z "$(find "$prefix/share/ballsort" -name '*.md')" ] || fail "README files were installed with the assets"

# The desktop entry, the metainfo and the man page are well formed.
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the desktop entry does not validate"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not validate"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not name the desktop entry"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no release $version"
zcat "$prefix/share/man/man6/ballsort.6.gz" > "$work/ballsort.6"
if command -v groff > /dev/null; then
  warnings=$(groff -man -ww -z -Tutf8 "$work/ballsort.6" 2>&1)
  [ -z "$warnings" ] || fail "the man page has roff warnings: $warnings"
fi
grep -q "\"ballsort $version\"" "$work/ballsort.6" || fail "the man page does not carry version $version"
# Every option of the program is in its man page.
for option in $("$prefix/bin/ballsort" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "$(printf '%s' "$option" | sed 's/-/\\-/g')" "$work/ballsort.6" || fail "the man page lacks $option"
done

# Started from another folder, with a fresh profile and no --assets, the installed game finds the
# installed assets and sets up a level.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$prefix/bin/ballsort" --headless --frames 5 --profile "$work/profile" \
   --dump-state "$work/dump.json") > "$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the installed game failed"; }
grep -q "assets folder: $prefix/share/ballsort" "$work/run.log" || { cat "$work/run.log"; fail "it did not use the installed assets"; }
grep -q '"capacity"' "$work/dump.json" && grep -q '"color"' "$work/dump.json" || fail "the installed game set up no level"
if grep -q '"level": "error"' "$work/dump.json"; then
  grep -A1 '"level": "error"' "$work/dump.json" >&2
  fail "the installed game logged errors"
fi
"$prefix/bin/ballsort-levels" --help > /dev/null || fail "the installed level tool does not start"
echo "install test: the game installs into $prefix and runs from another folder"
