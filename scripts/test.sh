#!/usr/bin/env bash
# Builds everything and runs every test. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The 32-bit Wine stage for the i686 tests (scripts/wine32-stage.sh): made from nothing in a few
# minutes (fetching and unpacking natively, then one emulated wineboot), or found ready under
# build/, in the background while the native builds run. STORMCREST_WINE32=0 leaves it out.
wine32=${STORMCREST_WINE32:-1}
if [[ $wine32 == 1 ]] && ! bash scripts/wine32-stage.sh check; then
  echo "test.sh: THE i686 TESTS DO NOT RUN on this machine (above); everything else does"
  wine32=0
fi
if [[ $wine32 == 1 ]]; then
  mkdir -p build
  bash scripts/wine32-stage.sh setup >build/wine32-stage.log 2>&1 &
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
  wait "$wine32_setup" || { cat build/wine32-stage.log; exit 1; }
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

# The release: both zips, their exes those built and tested above (scripts/package.sh alone builds
# them in trees of their own, tests off: the same bytes), then checked as a user gets them
# (listing, sums, the exe's header and imports, the notices). The i686 exes are checked against
# Windows XP there, as shipped.
bash scripts/package.sh --preset-trees
python3 scripts/check-package.py
