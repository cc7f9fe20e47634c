#!/usr/bin/env bash
# Builds what the benchmarks need, runs them, and prints every figure as one table (figure,
# goal, measured, ratio where there is a peer), with the date and the machine. Takes a few
# minutes once built; not part of the test command. Progress and details go to the error stream,
# the table to the output.
#
# The machine may be shared and busy: figures that are compared are measured side by side in
# one run, and the benchmarks report medians.
#
# STORMCREST_BEFORE_EXE=PATH (an x86_64 stormcrest.exe of an earlier build): its footprint is
# measured in the same turns as this build's, and the row gives what each adds.
# STORMCREST_BENCH_ONLY=chat-scanner: builds and runs bench_latency alone under wine64 (windows and
# chat lines seen, the chat scanners side by side), about 20 minutes once built.
# STORMCREST_QUIET_LINES=N: bench_latency's lines after a quiet spell long enough for the quietest
# pace, for each of the program's scanner pairs (default 21; each takes about 9 s a pair).
# STORMCREST_BENCH_ONLY=soak: builds and runs the soak alone: a busy room for a day of virtual time
# in the practice room (about 15 s), then stormcrest.exe beside practice-client.exe under wine64
# for 30 minutes of wall time.
# STORMCREST_SOAK_HOURS=H, STORMCREST_SOAK_MINUTES=M: the soak's lengths, for a quick look (the
# marks are 1/24, 6/24 and all of H hours; 1, 10 and 30 minutes, those within M). M=0 leaves
# out the run under wine64.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh >&2

native=build/bench
win64=build/benchwin64
win32=build/benchwin32
work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
rows=$work/rows
: >"$rows"

only=${STORMCREST_BENCH_ONLY:-}
if [[ -n $only && $only != chat-scanner && $only != soak ]]; then
  echo "bench.sh: STORMCREST_BENCH_ONLY is chat-scanner, soak or unset, not '$only'" >&2
  exit 2
fi
soak_hours=${STORMCREST_SOAK_HOURS:-24}
soak_minutes=${STORMCREST_SOAK_MINUTES:-30}

say() { printf '== %s\n' "$*" >&2; }

# Runs a benchmark, shows its details on the error stream and keeps its table rows.
take_rows() {
  local output=$1
  grep -v '^row' "$output" >&2 || true
  grep '^row' "$output" | cut -f2- >>"$rows" || true
}

row() {
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "${4:-}" >>"$rows"
}

has_target() {
  local targets
  targets=$(cmake --build "$1" --target help 2>/dev/null) || return 1
  grep -qx "\.\.\. $2" <<<"$targets"
}

# --- Builds ---------------------------------------------------------------------------------
if [[ $only == soak ]]; then
  say "building natively ($native)"
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTORMCREST_BENCH=ON >&2
  cmake --build "$native" -j2 --target bench_soak_virtual >&2
fi
if [[ -z $only ]]; then
  say "building natively ($native)"
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTORMCREST_BENCH=ON >&2
  cmake --build "$native" -j2 --target bench_pure bench_room_sim bench_practice_memory \
    bench_held_line bench_soak_virtual >&2
  # Everything else too, for the suite; a target someone is halfway through shows up in its figure.
  cmake --build "$native" -j2 >&2 || say "some native targets did not build"
  cmake --build "$native" -j2 --target bench_virtual_suites >&2 ||
    say "some suite copies did not build"
fi

say "building for Windows x86_64 ($win64)"
cmake -S . -B "$win64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DSTORMCREST_BENCH=ON -DSTORMCREST_TESTS=OFF >&2
if [[ $only == chat-scanner ]]; then
  win64_targets=(bench_latency)
elif [[ $only == soak ]]; then
  win64_targets=(bench_soak)
else
  win64_targets=(bench_wait bench_footprint)
  for target in bench_latency bench_room_win32 bench_soak stormcrest; do
    has_target "$win64" "$target" && win64_targets+=("$target")
  done
fi
cmake --build "$win64" -j2 --target "${win64_targets[@]}" >&2

if [[ -z $only ]]; then
  say "building for Windows i686 ($win32)"
  cmake -S . -B "$win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DSTORMCREST_TESTS=OFF >&2
  if has_target "$win32" stormcrest; then
    cmake --build "$win32" -j2 --target stormcrest >&2
  fi
fi

# --- Pure work and the simulated desktop -------------------------------------------------------
if [[ -z $only ]]; then
  say "fades and command parsing"
  "$native/bench/bench_pure" --benchmark_min_time=0.2 >"$work/pure" 2>&1
  take_rows "$work/pure"

  say "room costs on the simulated desktop"
  "$native/bench/bench_room_sim" >"$work/room_sim" 2>&1
  take_rows "$work/room_sim"

  say "a line the client holds"
  "$native/bench/bench_held_line" >"$work/held_line" 2>&1
  take_rows "$work/held_line"

  say "the practice room's memory over virtual time"
  "$native/bench/bench_practice_memory" >"$work/practice_memory" 2>&1
  take_rows "$work/practice_memory"
fi
if [[ -z $only || $only == soak ]]; then
  say "the soak in the practice room: a busy room for $soak_hours h of virtual time"
  "$native/bench/bench_soak_virtual" --hours "$soak_hours" >"$work/soak_virtual" 2>&1 ||
    say "the soak in the practice room: NOT every command once (or it did not finish)"
  take_rows "$work/soak_virtual"
fi
if [[ -z $only ]]; then

  say "the simulated suite"
  start=$(date +%s.%N)
  set +e
  ctest --test-dir "$native" -j2 >"$work/ctest" 2>&1
  ctest_status=$?
  set -e
  end=$(date +%s.%N)
  tail -3 "$work/ctest" >&2
  summary=$(grep -E 'tests passed|tests failed' "$work/ctest" | tail -1)
  virtual=0
  for suite in "$native"/bench/bench_virtual_*; do
    [[ -x $suite ]] || continue
    "$suite" --gtest_brief=1 >/dev/null 2>"$work/virtual" || true
    seconds=$(sed -n 's/^virtual time: \([0-9.]*\) s$/\1/p' "$work/virtual" | tail -1)
    printf '%s: %s s of virtual time\n' "$(basename "$suite")" "${seconds:-?}" >&2
    virtual=$(awk -v a="$virtual" -v b="${seconds:-0}" 'BEGIN { print a + b }')
  done
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  outcome=$([[ $ctest_status == 0 ]] && echo "all pass" || echo "FAILURES: $summary")
  row "Simulated suite wall time (ctest -j2, native)" "< 10 s" "$wall s; $outcome" \
    "$(awk -v v="$virtual" -v w="$wall" 'BEGIN { printf "%.1f h of virtual time inside: %.0fx real time", v / 3600, v / w }')"
fi

# --- Under Wine ------------------------------------------------------------------------------
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64)
wineserver=${wine%64}server
export WINEPREFIX=$root/$win64/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
# The prefix is made (once) the way the tests make theirs; then a Wine server of our own runs for
# the whole measurement, so that its processor time can be read too.
STORMCREST_WINEPREFIX=$WINEPREFIX bash scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true
"$wineserver" -w || true
"$wineserver" -f -p >/dev/null 2>&1 &
server_pid=$!
sleep 1

# Runs a Windows benchmark with its own Unix process id and the server's, for their processor
# time. Output goes through a file: Wine's background processes would hold a pipe open.
wine_bench() {
  local name
  name=$(basename "$1" .exe)
  set +e
  bash -c 'exec "$@" --unix-pid $$' _ "$wine" "$@" --wineserver-pid "$server_pid" \
    >"$work/$name.raw" 2>&1
  local status=$?
  set -e
  tr -d '\r' <"$work/$name.raw" >"$work/$name"
  ((status == 0)) || say "$name ended with status $status"
  take_rows "$work/$name"
}

if [[ -z $only ]]; then
  say "CPU while waiting (wine64)"
  wine_bench "$win64/bench/bench_wait.exe"
fi
if [[ $only != soak && -f $win64/bench/bench_latency.exe ]]; then
  say "seeing the client change (wine64)"
  quiet_lines=()
  if [[ -n ${STORMCREST_QUIET_LINES:-} ]]; then
    quiet_lines=(--quiet-lines "$STORMCREST_QUIET_LINES")
  fi
  wine_bench "$win64/bench/bench_latency.exe" "${quiet_lines[@]}"
  if [[ -z $only ]]; then
    say "room costs against the stand-in client (wine64)"
    wine_bench "$win64/bench/bench_room_win32.exe"
  fi
elif [[ $only != soak ]]; then
  row "Seeing the client change (wine64)" "see goals" "not measured: no stand-in client build"
fi
# The real program beside the stand-in for half an hour, at the end: nothing else runs meanwhile.
soak_exe() { sed 's|/|\\|g; s|^|Z:|' <<<"$root/$1"; }
if [[ (-z $only || $only == soak) && $soak_minutes != 0 ]]; then
  if [[ -f $win64/bench/bench_soak.exe ]]; then
    say "the soak beside the real program: $soak_minutes minutes (wine64)"
    wine_bench "$win64/bench/bench_soak.exe" "$(soak_exe "$win64/practice/practice-client.exe")" \
      "$(soak_exe "$win64/app/main/stormcrest.exe")" --minutes "$soak_minutes"
  else
    row "stormcrest.exe beside practice-client.exe (wine64)" "flat; every command once" \
      "not measured: not built"
  fi
fi

# --- Footprint -------------------------------------------------------------------------------
if [[ -z $only ]]; then
  say "footprint"
  system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|comctl32|comdlg32|ole32|oleaut32|msvcrt|ws2_32|winmm|uxtheme|shlwapi|version|imm32|ntdll|ucrtbase|api-ms-win-[a-z0-9-]*)\.dll$'
  for build in "$win64:x86_64" "$win32:i686"; do
    dir=${build%%:*}
    arch=${build##*:}
    exe=$(find "$dir" -name stormcrest.exe -type f -not -path '*/CMakeFiles/*' | head -1)
    if [[ -z $exe ]]; then
      row "stormcrest.exe size ($arch)" "≤ 1 MiB" "not measured: not built"
      continue
    fi
    bytes=$(stat -c %s "$exe")
    row "stormcrest.exe size ($arch, MinSizeRel, static)" "≤ 1 MiB" \
      "$(awk -v b="$bytes" 'BEGIN { printf "%.0f KiB (%.2f MiB)", b / 1024, b / 1048576 }')"
    dlls=$("$arch-w64-mingw32-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -fu)
    others=$(tr '[:upper:]' '[:lower:]' <<<"$dlls" | grep -Ev "$system_dlls" || true)
    row "DLLs stormcrest.exe imports ($arch)" "the system's only" \
      "$(tr '\n' ' ' <<<"$dlls" | sed 's/ $//')" \
      "$([[ -z $others ]] && echo "all the system's" || echo "NOT the system's: $(tr '\n' ' ' <<<"$others")")"
    if [[ $arch == x86_64 ]]; then
      before=()
      if [[ -n ${STORMCREST_BEFORE_EXE:-} ]]; then
        before=(--before "$(sed 's|/|\\|g; s|^|Z:|' <<<"$(realpath "$STORMCREST_BEFORE_EXE")")")
      fi
      wine_bench "$win64/bench/bench_footprint.exe" "$(sed 's|/|\\|g; s|^|Z:|' <<<"$root/$exe")" \
        "${before[@]}"
    fi
  done
fi

# --- The table -------------------------------------------------------------------------------
printf '%s, machine: cpp, %s cores (%s)\n\n' "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)" \
  "$(uname -m), wine $("$wine" --version 2>/dev/null | sed 's/^wine-//')"
printf '| Figure | Goal | Measured | Ratio / peers |\n|---|---|---|---|\n'
while IFS=$'\t' read -r figure goal measured ratio; do
  printf '| %s | %s | %s | %s |\n' "$figure" "$goal" "$measured" "$ratio"
done <"$rows"
