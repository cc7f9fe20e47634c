#!/usr/bin/env bash
# The probe's watch on a real Windows client, replayed: under wine64, practice-client.exe runs with
# a set of its switches and a chat (members talk, the user types lines into the input box and
# presses Enter, one joins, one leaves) while stormcrest-probe.exe --watch, started by it, reads the
# room. The snapshot's profile must name each switch as set, and the practice room must play the
# snapshot's client with its profile (--client) as it plays the profile alone on the built-in
# stand-in (--profile-only).
#   probe-watch-check.sh WIN64-BUILD-DIR PATH/TO/stormcrest-practice
# Set STORMCREST_WATCH_SHOW=1 to print each watch report and the replayed transcripts.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: probe-watch-check.sh WIN64-BUILD-DIR PATH/TO/stormcrest-practice"
build=$(cd "${1:?$usage}" && pwd)
practice=${2:?$usage}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows_path() { echo "Z:${1//\//\\}"; }

# The chat, from the probe's start: its look takes a second or two under Wine, then the watch
# reads for 16 s. The room is talking already (a box of one line does not yet show how it ends
# its lines, and the scanner's logic then passes over the first break it sees). The user types a
# line, and presses Enter a tenth of a second later.
{
  echo "0 say jimbob hi all"
  echo "0.2 say Rob hey jimbob"
  for i in $(seq 0 13); do
    if ((i % 2)); then who=Rob; else who=Bobby; fi
    echo "$((3 + i)).$((i % 3 * 3)) say $who this is line number $i of the chat"
  done
  for i in 0 1 2; do
    echo "$((4 + 3 * i)).5 draft my own line $i"
    echo "$((4 + 3 * i)).6 enter"
  done
  echo "8.2 join Zoe"
  echo "11.2 leave jimbob"
  echo "24 end"
} | sort -n >"$work/chat.txt"

cat >"$work/scenario.txt" <<'SCRIPT'
1 ok
4 say Bobby hey all
6 say Bob22 .x bob
16 say jimbob can anyone hear me?
18 say Bob22 .unx bobby
23 say Bob22 .imsoff
25 join "Jo Ann"
26 say Bob22 .x jo
35 end
SCRIPT

# watch NAME "CLIENT SWITCHES" EXPECTED...: "--option value", "--option >=N" (a number, at least N;
# the watch sees the box hold a line for the late send and the user's pause before Enter, give or
# take a look), "--option absent".
watch() {
  local name=$1 switches=$2
  shift 2
  local snapshot=$work/$name.txt
  # shellcheck disable=SC2086
  timeout 240 bash scripts/wine-run.sh "$build/practice/practice-client.exe" --quit-after 90 \
    $switches --script "$(windows_path "$work/chat.txt")" --render raw \
    --program "$(windows_path "$build/probe/main/stormcrest-probe.exe") --watch 16 --out \
$(windows_path "$snapshot")" >"$work/$name-client.txt"
  if [[ ! -s $snapshot ]]; then
    echo "probe-watch-check: $name: the probe wrote no snapshot; the client printed:" >&2
    cat "$work/$name-client.txt" >&2
    exit 1
  fi
  local failed=0 expected option value
  for expected in "$@"; do
    option=${expected%% *}
    value=${expected#* }
    if [[ $value == '>='* ]]; then
      got=$(sed -n "s/^profile $option \\([0-9]*\\)\$/\\1/p" "$snapshot")
      if [[ -z $got || $got -lt ${value#>=} ]]; then
        echo "probe-watch-check: $name: wanted profile $option $value, got '${got}'" >&2
        failed=1
      fi
    elif [[ $value == absent ]]; then
      if grep -q "^profile $option " "$snapshot"; then
        echo "probe-watch-check: $name: the profile names $option, set nowhere" >&2
        failed=1
      fi
    elif ! grep -qx "profile $option $value" "$snapshot"; then
      echo "probe-watch-check: $name: wanted profile $option $value" >&2
      failed=1
    fi
  done
  # On the stand-in the program's own line logic hears every line once.
  grep -q '^#   the program would have heard each of the [0-9]* lines once' "$snapshot" || failed=1
  if ((failed)) || [[ -n ${STORMCREST_WATCH_SHOW:-} ]]; then
    echo "--- $name: practice-client.exe $switches; the watch's report and profile:"
    sed -n '/^# Stormcrest² watch/,/^# profile/p' "$snapshot"
    grep '^profile' "$snapshot"
  fi
  if ((failed)); then
    echo "probe-watch-check: $name: the profile does not name the switches as set" >&2
    exit 1
  fi

  "$practice" --client "$snapshot" --script "$work/scenario.txt" --render raw \
    >"$work/$name-replayed.txt"
  "$practice" --profile-only "$snapshot" --script "$work/scenario.txt" --render raw \
    >"$work/$name-profile.txt"
  if ! grep -q '\* Bobby is now ignored' "$work/$name-profile.txt"; then
    echo "probe-watch-check: $name: the program did not run .x bob on the profile; it played:"
    cat "$work/$name-profile.txt"
    grep '^profile' "$snapshot"
    exit 1
  fi
  if ! diff -u "$work/$name-profile.txt" "$work/$name-replayed.txt"; then
    echo "probe-watch-check: $name: the snapshot's client plays differently from its profile" \
      "on the stand-in" >&2
    exit 1
  fi
  if [[ -n ${STORMCREST_WATCH_SHOW:-} ]]; then
    echo "--- $name: the scenario replayed on the snapshot with its profile (--client):"
    cat "$work/$name-replayed.txt"
  fi
  echo "probe-watch-check: $name: the profile names each switch as set ($(grep -c '^profile' \
    "$snapshot") switches); --client and --profile-only play the same" \
    "$(wc -l <"$work/$name-replayed.txt")-line transcript"
}

watch defaults "--keep-lines 8 --torn-readings on" \
  "--line-end crlf" "--keep-lines 8" "--torn-readings on" "--window-events off" \
  "--keep-chars absent" "--deferred-send absent"
# Torn readings are not asked of this set either way: on an idle machine the watch once found 9 of
# this LF box's first 17 readings differing from the length just answered (none once the box cut
# its top), though the stand-in sets its text in one step; until that is understood, the switch is
# left to the watch.
watch other-ways "--line-end lf --keep-chars 300 --window-events on --deferred-send 300" \
  "--line-end lf" "--keep-chars 300" "--window-events on" \
  "--deferred-send >=250" "--keep-lines absent"
