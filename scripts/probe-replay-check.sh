#!/usr/bin/env bash
# The probe on a real Windows client, replayed: under Wine, stormcrest-probe.exe (started by
# practice-client.exe once the stand-in's windows are up) writes a snapshot of the stand-in; the
# practice room then plays one scenario against that snapshot and against the stand-in itself,
# and the two transcripts must be the same.
#   probe-replay-check.sh WINDOWS-BUILD-DIR PATH/TO/stormcrest-practice
# STORMCREST_WINE_RUNNER: what runs a Windows exe (default scripts/wine-run.sh; the i686 build's is
# "scripts/wine32-stage.sh run", with the stage up on that build tree).
# STORMCREST_PRACTICE_CLIENT: the stand-in client to probe, when not the build's own (the WOW64
# stage probes the i686 one with the x86_64 probe).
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
client=${STORMCREST_PRACTICE_CLIENT:-$build/practice/practice-client.exe}
client=$(cd "$(dirname "$client")" && pwd)/$(basename "$client")

# The client runs for 10 s from the probe's start (the probe takes about one), 60 s at most.
echo "10 end" >"$work/client-script.txt"
probe() {  # probe NAME [CLIENT-SWITCH...]: the probe's snapshot of that client in $work/NAME.txt
  local name=$1
  shift
  (cd "$build" && timeout 300 bash "${runner[@]}" "$client" \
    --quit-after 60 --script "$(windows_path "$work/client-script.txt")" --render raw "$@" \
    --program "$(windows_path "$build/probe/main/stormcrest-probe.exe") --out $(windows_path "$work/$name.txt")") \
    >"$work/$name-client.txt"
  if [[ ! -s $work/$name.txt ]]; then
    echo "probe-replay-check: the probe wrote no snapshot; the client printed:" >&2
    cat "$work/$name-client.txt" >&2
    exit 1
  fi
}
verdict() {  # verdict NAME EXPECTED-BEGINNING
  grep -q "^# verdict: $2" "$work/$1.txt" || {
    echo "probe-replay-check: the probe's verdict on the stand-in${3:-}:" >&2
    grep '^#' "$work/$1.txt" >&2
    exit 1
  }
}
probe snapshot
verdict snapshot 'the program can work with this client'
# A client whose member names cannot be read from its memory: the verdict says so, not "can work".
probe unreadable --unreadable-names on
verdict unreadable '4 of 4 member names cannot be read from the client.s memory' \
  " with --unreadable-names on"
echo "probe-replay-check: with --unreadable-names on, $(grep -m1 '^# verdict:' "$work/unreadable.txt" | cut -c3-)"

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
echo "probe-replay-check: the snapshot taken by $(basename "$build")'s probe of" \
  "$(basename "$(dirname "$(dirname "$client")")")'s practice-client.exe plays the same" \
  "$(wc -l <"$work/stand-in.txt")-line transcript as the stand-in"
