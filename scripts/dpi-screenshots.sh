#!/usr/bin/env bash
# The main window at two display scalings: under wine64 with a real X11 display (Xvfb), the
# display's dpi set to 96 (100 %) and then 144 (150 %) through LogPixels, practice-client.exe
# starts stormcrest.exe, OK is pressed, and the main window is cut out of the screen. Each shot
# is checked by scripts/check-dpi-shot.py (the picture fills the window, the "-" and "X" read).
#
# Usage: scripts/dpi-screenshots.sh [OUTPUT_FOLDER]   (default: BUILD/dpi-shots; docs/ to renew
#        the committed ones). STORMCREST_BUILD: the x86_64 build (default build/win64), already
#        built. STORMCREST_DISPLAY: the X display number to start from (default 71).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${STORMCREST_BUILD:-build/win64}
out=${1:-$build/dpi-shots}
[[ $out == /* ]] || out=$root/$out
mkdir -p "$out"

wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64)
# A prefix of its own: the tests' prefix draws nothing, and the screenshot's keeps 96 dpi.
export WINEPREFIX=$root/$build/wine-prefix-dpi WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
source scripts/x11-shots.sh

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=${STORMCREST_DISPLAY:-71}
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do ((display++)); done
Xvfb ":$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:$display
for _ in $(seq 50); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done

ready_prefix

# OK again until the greeting has gone: a first start in a fresh session can be slow to greet,
# and a press before the box is there is lost.
cat >"$work/script.txt" <<'SCRIPT'
1 ok
2 ok
3 ok
4 ok
6 ok
8 say Bobby shot Form3
12 end
SCRIPT

status=0
for dpi in 96 144; do
  # Wine takes the display's dpi from these two keys when a session starts.
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  "$wine" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1
  # The next session reads them: let this one end (and save the registry) first.
  timeout 60 "${wine%64}server" -w 2>/dev/null || "${wine%64}server" -k 2>/dev/null || true
  rm -f "$work/client.log"
  "$wine" "$(windows_path "$root/$build/practice/practice-client.exe")" \
    --program "$(windows_path "$root/$build/app/main/stormcrest.exe")" \
    --script "$(windows_path "$work/script.txt")" --log "$(windows_path "$work/client.log")" \
    --quit-after 60 >"$work/client.out" 2>&1 &
  client=$!
  if ! wait_for_marker "$work/client.log" "Bobby: shot Form3" 120; then
    echo "dpi-screenshots: no main window at $dpi dpi within two minutes; the client's log:" >&2
    cat "$work/client.log" >&2 || true
    exit 1
  fi
  geometry=$(wait_for_program_window)
  sleep 0.5  # the window's last paint
  if [[ -z $geometry ]]; then
    echo "dpi-screenshots: no window of the program shows at $dpi dpi; the windows:" >&2
    xwininfo -root -children >&2
    import -window root "$out/failed-${dpi}.png"
    cat "$work/client.log" >&2
    exit 1
  fi
  shot=$out/main-window-${dpi}dpi.png
  import -window root -crop "$geometry" +repage -strip -define png:compression-level=9 "$shot"
  wait "$client" || true
  python3 scripts/check-dpi-shot.py "$shot" $dpi \
    "$root/$build/platform/win32/artwork/background.bmp" || status=1
done
"${wine%64}server" -k 2>/dev/null || true
exit $status
