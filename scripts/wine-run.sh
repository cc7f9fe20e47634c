#!/usr/bin/env bash
# Runs a Windows program under wine64: wine-run.sh PROGRAM.exe [ARGS...]
# The Wine prefix lives in the build tree that holds the program (the nearest folder above it with
# a CMakeCache.txt), or at $STORMCREST_WINEPREFIX. It is made once, with the null graphics driver,
# so that windows exist and messages flow without a display.
set -euo pipefail

program=${1:?usage: wine-run.sh PROGRAM.exe [ARGS...]}
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64)

if [[ -z ${STORMCREST_WINEPREFIX:-} ]]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  while [[ $dir != / && ! -f $dir/CMakeCache.txt ]]; do dir=$(dirname "$dir"); done
  [[ $dir == / ]] && dir=$(pwd)
  STORMCREST_WINEPREFIX=$dir/wine-prefix
fi
export WINEPREFIX=$STORMCREST_WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko download prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its ANSI code page from the locale; this one gives Windows-1252, as on the
# client's machines.
export LC_ALL=C.UTF-8

mkdir -p "$WINEPREFIX"
(
  # Tests run in parallel: one of them makes the prefix, the others wait for it.
  flock 9
  if [[ ! -f $WINEPREFIX/.stormcrest-ready-3 ]]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    # A crashed program ends at once: Wine's debugger, started for it, can hang without a display.
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
      /d false /f >/dev/null 2>&1
    # The session that made the prefix started before the null driver was chosen: end it, so
    # that the next one starts with that driver.
    "${wine%64}server" -k 2>/dev/null || true
    touch "$WINEPREFIX/.stormcrest-ready-3"
  fi
) 9>"$WINEPREFIX/.lock"

# The program's output goes through files, not pipes: the first Windows program of a Wine session
# starts Wine's own background processes, which inherit its output and outlive it, and a reader
# of a pipe would wait for them. The files are followed as they grow, so that a program that
# hangs still shows what it printed. Windows programs end their lines with CR LF; tools read LF.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
"$wine" "$@" >"$output" 2>"$errors" &
program=$!
tail -s 0.1 -n +1 -f --pid="$program" "$output" | tr -d '\r' &
tail -s 0.1 -n +1 -f --pid="$program" "$errors" | tr -d '\r' >&2 &
set +e
wait "$program"
status=$?
wait
exit "$status"
