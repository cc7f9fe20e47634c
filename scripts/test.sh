#!/usr/bin/env bash
# Builds everything and runs every test. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The 32-bit Wine stage for the i686 tests (scripts/wine32-stage.sh): made from nothing in a few
# minutes (fetching and unpacking natively, then one emulated wineboot), or found ready under
# build/, in the background while the native builds run; then the WOW64 stage beside it, from
# the same packages (its prefix made natively, in half a minute). STORMCREST_WINE32=0 leaves
# both out, STORMCREST_WOW64=0 the WOW64 one.
wine32=${STORMCREST_WINE32:-1}
wow64=${STORMCREST_WOW64:-1}
if [[ $wine32 == 1 ]] && ! bash scripts/wine32-stage.sh check; then
  echo "test.sh: THE i686 TESTS AND THE WOW64 CASES DO NOT RUN on this machine (above);" \
    "everything else does"
  wine32=0
fi
[[ $wine32 == 1 ]] || wow64=0
if [[ $wine32 == 1 ]]; then
  mkdir -p build
  (
    bash scripts/wine32-stage.sh setup >build/wine32-stage.log 2>&1
    if [[ $wow64 == 1 ]]; then
      bash scripts/wine32-stage.sh --wow64 setup >build/wow64-stage.log 2>&1
    fi
  ) &
  wine32_setup=$!
fi
# The folders' floors (one way down, no cycle, <windows.h> only in the Win32 folders), and the
# check shown to fail on made-up trees.
python3 scripts/check-layers.py
python3 scripts/check-layers.py --self-test

cmake --preset native
cmake --build --preset native
ctest --preset native
# The first command on a machine with only CMake, g++ and make: it builds and plays the tour.
bash scripts/run-check.sh
# The user's guide in a real browser: it loads, its pictures load, its links resolve.
python3 scripts/check-guide.py

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer: any finding fails it.
cmake --preset sanitize
cmake --build --preset sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset sanitize

# Each fuzz target for a bounded time, from its committed seeds.
bash scripts/fuzz.sh

# The Windows program: x86_64 built and tested under wine64 (its Wine prefix is made in the build
# tree on first use); i686 below, on the 32-bit Wine stage.
# A tree configured before the switch to the win32 thread model keeps its first compiler, which
# the configure refuses: start it afresh.
cmake --preset win64 || cmake --preset win64 --fresh
cmake --build --preset win64
# The exes must start on Windows XP / Server 2003: every import and the PE header checked
# against that system's export lists (scripts/xp-exports); the check is shown to catch faults.
bash scripts/check-imports.sh x86_64 build/win64/app/main/stormcrest.exe \
  build/win64/probe/main/stormcrest-probe.exe
bash scripts/check-imports-test.sh x86_64 build/win64/app/main/stormcrest.exe
# One test at a time: the tests share one Wine desktop, and several look windows up by caption
# across it.
ctest --preset win64
# The client probe beside practice-client.exe under wine64; its snapshot, replayed in the
# practice room, plays a scenario as the stand-in itself does.
bash scripts/probe-replay-check.sh build/win64 build/native/practice/stormcrest-practice
# The main window on a real X display at 96 and 144 dpi (100 % and 150 %): the picture fills the
# window and the "-" and "X" read on it; the measures are printed (scripts/check-dpi-shot.py).
bash scripts/dpi-screenshots.sh
# The shipped picture (docs/screenshot.png: the zips, the README, the guide) against a fresh shot.
bash scripts/check-screenshot.sh
# The probe's watch beside practice-client.exe under wine64 with two sets of its switches: the
# profile names each switch as set, and plays the same on the snapshot's client as on the stand-in.
bash scripts/probe-watch-check.sh build/win64 build/native/practice/stormcrest-practice

# The i686 programs on a 32-bit Wine (Debian's, in an i386 root under qemu-user): the Win32 seam
# and contract, the stand-in across processes and the end-to-end runs, all in one Wine session.
# Each test executable runs whole in one process (a start costs seconds under emulation); each
# suite's cases are listed as they ran. Tests that need records above 2 GiB skip there and say why.
if [[ $wine32 == 1 ]]; then
  cmake --preset win32 || cmake --preset win32 --fresh
  cmake --build --preset win32
  wait "$wine32_setup" || { cat build/wine32-stage.log build/wow64-stage.log 2>/dev/null; exit 1; }
  cat build/wine32-stage.log
  trap 'bash scripts/wine32-stage.sh down' EXIT
  bash scripts/wine32-stage.sh up build/win32
  status=0
  ctest --preset win32 || status=$?
  python3 scripts/ctest-cases.py build/win32/Testing/Temporary/LastTest.log
  # The i686 probe beside the i686 practice-client.exe, its snapshot replayed as under wine64.
  if ((status == 0)); then
    STORMCREST_WINE_RUNNER="scripts/wine32-stage.sh run" \
      bash scripts/probe-replay-check.sh build/win32 build/native/practice/stormcrest-practice ||
      status=$?
  fi
  bash scripts/wine32-stage.sh down
  trap - EXIT
  ((status == 0)) || exit "$status"
fi

# The x86_64 exes beside the i686 client, as a user of 64-bit Windows runs them (WOW64): one Wine
# session, the x86_64 tests, program and probe native, the i686 practice-client.exe under qemu
# (scripts/wine32-stage.sh --wow64). The end-to-end cases that work the client's windows and read
# its memory across the two (list commands and their confirmations with and without the client's
# window events, commands in one burst, a client that takes its lines late with the user's
# draft, an IM command, a conversation torn between its length and its text), then the probe's
# report of the i686 client and its snapshot replayed, and of the x86_64 one in that session. Left out for time, as they meet no more of
# the client there: the second start, the greeting and the link sender (the program's own
# windows) and the client ended mid-command.
if [[ $wow64 == 1 ]]; then
  cat build/wow64-stage.log
  trap 'bash scripts/wine32-stage.sh --wow64 down' EXIT
  bash scripts/wine32-stage.sh --wow64 up build/win64 build/win32
  i686_client=$(pwd)/build/win32/practice/practice-client.exe
  status=0
  (cd build/win64/tests && STORMCREST_E2E_CLIENT="Z:${i686_client//\//\\}" \
    bash ../../../scripts/wine32-stage.sh --wow64 run ./tests_wine_e2e.exe \
    --gtest_filter='*ChatCommands.*:*.CommandsShownInOneBurst*:*.XWorksAClient*:*.ImsOffSends*:TornConversation.*') \
    >build/wow64-stage/e2e.log 2>&1 || status=$?
  # The client the cases met was the i686 one (its records stay low): not the x86_64 one by default.
  if ((status == 0)) && ! grep -q '^\[   NOTE   \] records low: practice-client.exe' \
    build/wow64-stage/e2e.log; then
    echo "test.sh: the WOW64 cases did not meet the i686 client" >&2
    status=1
  fi
  if ((status == 0)); then
    echo "test.sh: WOW64, the x86_64 tests_wine_e2e.exe and stormcrest.exe beside the i686 client:"
    grep -E '^\[ +(OK|SKIPPED|NOTE|FAILED) +\]|^\[  PASSED|^\[==========\] [0-9]+ tests' \
      build/wow64-stage/e2e.log
    STORMCREST_WINE_RUNNER="scripts/wine32-stage.sh --wow64 run" STORMCREST_PRACTICE_CLIENT=$i686_client \
      bash scripts/probe-replay-check.sh build/win64 build/native/practice/stormcrest-practice ||
      status=$?
    # And beside the x86_64 client in the same session: the server's shim leaves a native
    # process's memory where it is (moved like the emulated client's, every name read empty).
    if ((status == 0)); then
      STORMCREST_WINE_RUNNER="scripts/wine32-stage.sh --wow64 run" \
        bash scripts/probe-replay-check.sh build/win64 build/native/practice/stormcrest-practice ||
        status=$?
    fi
  else
    cat build/wow64-stage/e2e.log
  fi
  bash scripts/wine32-stage.sh --wow64 down
  trap - EXIT
  ((status == 0)) || exit "$status"
fi

# The release: both zips, their exes those built and tested above (scripts/package.sh alone builds
# them in trees of their own, tests off: the same bytes), then checked as a user gets them
# (listing, sums, the exe's header and imports, the notices). The i686 exes are checked against
# Windows XP there, as shipped.
bash scripts/package.sh --preset-trees
python3 scripts/check-package.py
