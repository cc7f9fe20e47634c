#!/usr/bin/env bash
# The probe on a real Windows client, replayed: under Wine, stormcrest-probe.exe (started by
# practice-client.exe once the stand-in's windows are up) writes a snapshot of the stand-in; the
# practice room then plays one scenario against that snapshot and against the stand-in itself,
# and the two transcripts must be the same.
#   probe-replay-check.sh WINDOWS-BUILD-DIR PATH/TO/stormcrest-practice
# STORMCREST_WINE_RUNNER: what runs a Windows exe (default scripts/wine-run.sh; the i686 build's is
# "scripts/wine32-stage.sh run", with the stage up on that build tree).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
usage="usage: probe-replay-check.sh WINDOWS-BUILD-DIR PATH/TO/stormcrest-practice"
build=$(cd "${1:?$usage}" && pwd)
practice=$(cd "$(dirname "${2:?$usage}")" && pwd)/$(basename "$2")
read -r -a runner <<<"${STORMCREST_WINE_RUNNER:-scripts/wine-run.sh}"
runner[0]=$root/${runner[0]}

# Inside the build tree: the 32-bit stage sees that tree alone.
work=$(mktemp -d "$build/probe-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
windows_path() { echo "Z:${1//\//\\}"; }

# The client runs for 10 s from the probe's start (the probe takes about one), 60 s at most.
echo "10 end" >"$work/client-script.txt"
(cd "$build" && timeout 300 bash "${runner[@]}" "$build/practice/practice-client.exe" \
  --quit-after 60 --script "$(windows_path "$work/client-script.txt")" --render raw --program \
  "$(windows_path "$build/probe/main/stormcrest-probe.exe") --out $(windows_path "$work/snapshot.txt")") \
  >"$work/client.txt"
if [[ ! -s $work/snapshot.txt ]]; then
  echo "probe-replay-check: the probe wrote no snapshot; the client printed:" >&2
  cat "$work/client.txt" >&2
  exit 1
fi
grep -q '^# verdict: the program can work with this client' "$work/snapshot.txt" || {
  echo "probe-replay-check: the probe's verdict on the stand-in:" >&2
  grep '^#' "$work/snapshot.txt" >&2
  exit 1
}

cat >"$work/scenario.txt" <<'SCRIPT'
1 ok
4 say Bobby hey all
6 say Bob22 .x bob
16 say jimbob can anyone hear me?
18 say Bob22 .unx bobby
21 say Bob22 .imx rob
23 say Bob22 .imsoff
25 join "Jo Ann"
26 say Bob22 .x jo
35 end
SCRIPT
"$practice" --script "$work/scenario.txt" --render raw >"$work/stand-in.txt"
"$practice" --client "$work/snapshot.txt" --script "$work/scenario.txt" --render raw \
  >"$work/replayed.txt"
# Something happened in the room: two silent runs would be the same too.
grep -q '\* Bobby is now ignored' "$work/stand-in.txt"
if ! diff -u "$work/stand-in.txt" "$work/replayed.txt"; then
  echo "probe-replay-check: the snapshot from $(basename "$build") plays differently from the stand-in" >&2
  exit 1
fi
echo "probe-replay-check: the snapshot taken by $(basename "$build")'s probe plays the same" \
  "$(wc -l <"$work/stand-in.txt")-line transcript as the stand-in"
