#!/usr/bin/env bash
# Packs the built game as a Debian package and checks it: the key files at their places under /usr,
# Depends naming the libraries the programs link and the fonts the game draws with, apt able to
# install it here (a simulation: nothing is changed), and the packaged tree starting headless from
# another folder once unpacked.
#   deb_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ballsort-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb test: $*" >&2; exit 1; }
command -v dpkg-deb > /dev/null || { echo "deb test: dpkg-deb is not installed"; exit 77; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/ballsort_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log"; fail "no package was made"; }
deb=${debs[0]}
id=$(sed -n 's/^BALLSORT_APP_ID:STRING=//p' "$build/CMakeCache.txt")

dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' > "$work/contents"
for f in /usr/bin/ballsort /usr/bin/ballsort-levels /usr/share/ballsort/art/manifest.json \
         /usr/share/ballsort/levels/Levels.txt "/usr/share/applications/$id.desktop" \
         "/usr/share/metainfo/$id.metainfo.xml" /usr/share/icons/hicolor/scalable/apps/ballsort.svg \
         /usr/share/icons/hicolor/48x48/apps/ballsort.png /usr/share/icons/hicolor/512x512/apps/ballsort.png \
         /usr/share/man/man6/ballsort.6.gz; do
  grep -qxF "$f" "$work/contents" || fail "$f is not in the package"
done
grep -v '^/usr/' "$work/contents" | grep -v '^/$' && fail "the package puts files outside /usr"

[ "$(dpkg-deb -f "$deb" Package)" = ballsort ] || fail "the package is not called ballsort"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in the games section"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(printf '%s' "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
for lib in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 \
           libsqlite3-0 libcurl4 libssl3 libfmt9 fonts-noto-core fonts-noto-ui-core; do
  grep -qxF "$lib" <<< "$names" || fail "Depends lacks $lib: $depends"
done

# apt resolves its dependencies on this system (a simulation, which changes nothing).
if command -v apt-get > /dev/null; then
  apt-get install -s "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package"; }
  grep -q '^Inst ballsort ' "$work/apt.log" || { cat "$work/apt.log"; fail "apt would not install ballsort"; }
fi

# The packaged tree starts from another folder and finds its assets under /usr/share/ballsort of the
# tree (unpacked in a scratch folder, so nothing is installed on this machine).
dpkg-deb -x "$deb" "$work/root"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$work/root/usr/bin/ballsort" --headless --frames 5 --profile "$work/profile" \
   --dump-state "$work/dump.json") > "$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the packaged game failed"; }
grep -q "assets folder: $work/root/usr/share/ballsort" "$work/run.log" || { cat "$work/run.log"; fail "it did not use the packaged assets"; }
grep -q '"color"' "$work/dump.json" || fail "the packaged game set up no level"
echo "deb test: $(basename "$deb") holds the game, depends on: $depends"
