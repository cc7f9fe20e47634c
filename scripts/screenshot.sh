#!/usr/bin/env bash
# Takes docs/screenshot.png: the program's three windows (main, Idler, Link sender) as Wine draws
# them on a virtual X display. The program shows one of them at a time (opening the Idler or the
# Link sender hides the main window), so each is taken when it shows and the three are put side
# by side.
#
# practice-client.exe starts stormcrest.exe and plays a script that presses OK, opens each window
# and types a little into it; after each step the script has "Bobby" say a marker line, and the
# shot is taken when the marker shows in the client's log. The Wine prefix is one of its own,
# with the real X11 driver (the tests' prefix draws nothing).
#
# Usage: scripts/screenshot.sh [OUTPUT.png]   (STORMCREST_BUILD: the x86_64 build to use)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${STORMCREST_BUILD:-build/win64}

wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64)
export WINEPREFIX=$root/$build/wine-prefix-x11 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Windows-1252 as the ANSI code page, as in the tests.
export LC_ALL=C.UTF-8

source scripts/x11-shots.sh

# On the virtual display: makes the prefix on first use, starts the client and the program, and
# cuts each window out of the screen as its marker comes.
shoot() {
  local work=$1
  ready_prefix
  "$wine" "$(windows_path "$root/$build/practice/practice-client.exe")" \
    --program "$(windows_path "$root/$build/app/main/stormcrest.exe")" \
    --script "$(windows_path "$work/script.txt")" --log "$(windows_path "$work/client.log")" \
    --quit-after 60 >"$work/client.out" 2>&1 &
  local client=$! form geometry
  for form in Form3 Form2 Form1; do
    if ! wait_for_marker "$work/client.log" "Bobby: shot $form" 60; then
      echo "no $form within a minute; the client's log:" >&2
      cat "$work/client.log" >&2 || true
      return 1
    fi
    geometry=$(wait_for_program_window)
    if [[ -z $geometry ]]; then
      echo "$form: no window of the program shows" >&2
      return 1
    fi
    import -window root -crop "$geometry" +repage "$work/$form.png"
    echo "$form: $geometry" >&2
  done
  wait "$client" || true
  "${wine%64}server" -w || true
}

if [[ ${1:-} == --on-display ]]; then
  shoot "$2"
  exit
fi

output=${1:-docs/screenshot.png}
[[ $output == /* ]] || output=$root/$output
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash scripts/install-deps.sh >&2
# Arial's metrics for the windows' Arial labels (Wine asks fontconfig for a face it lacks).
if ! dpkg-query -W -f='${Status}' fonts-liberation2 2>/dev/null | grep -q "ok installed"; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends fonts-liberation2
fi
if [[ $build == build/win64 ]]; then
  configure=(cmake --preset win64)
else
  configure=(cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel)
fi
if ! { "${configure[@]}" && cmake --build "$build" -j2 --target stormcrest practice-client; } \
  >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi

# OK again until the greeting has gone: a first start in a fresh session can be slow to greet,
# and a press before the box is there is lost. Nothing changes on the screen for 6 s after a
# marker: the shot comes a few seconds after it, and a menu opened meanwhile (the Options menu
# at the main window's right edge) would be in the picture.
cat >"$work/script.txt" <<'EOF'
1 ok
2 ok
3 ok
4 ok
5 say Bobby shot Form3
11 click Form3.Label1
12 choose Idler
13 type Form2.Text1 lunch
14 say Bobby shot Form2
20 click Form2.Label3
24 click Form3.Label1
25 choose Link sender
26 type Form1.Text1 Stormcrest home
26.5 type Form1.Text2 stormcrest.example/
28 say Bobby shot Form1
34 end
EOF

STORMCREST_BUILD=$build xvfb-run -a -s "-screen 0 640x480x24" \
  bash "$root/scripts/screenshot.sh" --on-display "$work"

mkdir -p "$(dirname "$output")"
montage "$work/Form3.png" "$work/Form2.png" "$work/Form1.png" -tile 3x1 -geometry +12+12 \
  -background '#d4d0c8' -strip -define png:compression-level=9 "$output"
echo "$output: $(identify -format '%wx%h' "$output"), $(stat -c %s "$output") bytes"
