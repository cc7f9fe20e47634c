# What the scripts that photograph the program under wine64 on an X display share (sourced by
# scripts/screenshot.sh and scripts/dpi-screenshots.sh). Expects $wine (the wine64 loader) and
# WINEPREFIX set.

windows_path() { sed 's|/|\\|g; s|^|Z:|' <<<"$1"; }

# The prefix made on first use, with no debugger (it can hang with no one to answer it).
ready_prefix() {
  [[ -f $WINEPREFIX/.stormcrest-ready ]] && return
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
    /d false /f >/dev/null 2>&1
  "${wine%64}server" -w
  touch "$WINEPREFIX/.stormcrest-ready"
}

# WIDTHxHEIGHT+X+Y of the program's window that shows now (the program captions its windows
# alike, and shows one at a time).
visible_program_window() {
  local id info
  for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Stormcrest²".*/\1/p'); do
    info=$(xwininfo -id "$id")
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    printf '%sx%s+%s+%s\n' "$(sed -n 's/^ *Width: *//p' <<<"$info")" \
      "$(sed -n 's/^ *Height: *//p' <<<"$info")" \
      "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")" \
      "$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
    return
  done
}

# wait_for_marker LOG TEXT SECONDS: whether a line of the client's LOG ends in TEXT within SECONDS
# (the client's script has a member say it after each step worth a shot).
wait_for_marker() {
  local log=$1 text=$2 tries=0
  until grep -q "$text\$" "$log" 2>/dev/null; do
    ((++tries > $3 * 5)) && return 1
    sleep 0.2
  done
}

# The program's window as it shows, waited for up to 10 s (it may show a moment after the marker
# on a slow first start): its geometry printed, or nothing.
wait_for_program_window() {
  local geometry tries=0
  until geometry=$(visible_program_window) && [[ -n $geometry ]] || ((++tries > 50)); do
    sleep 0.2
  done
  echo "$geometry"
}
