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
  if [[ ! -f $WINEPREFIX/.stormcrest-ready ]]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    "${wine%64}server" -w 2>/dev/null || wineserver -w 2>/dev/null || true
    touch "$WINEPREFIX/.stormcrest-ready"
  fi
) 9>"$WINEPREFIX/.lock"

# The program's output goes through files, not pipes: the first Windows program of a Wine session
# starts Wine's own background processes, which inherit its output and outlive it, and a reader
# of a pipe would wait for them. Windows programs end their lines with CR LF; the tools read LF.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
set +e
"$wine" "$@" >"$output" 2>"$errors"
status=$?
set -e
tr -d '\r' <"$output"
tr -d '\r' <"$errors" >&2
exit "$status"
