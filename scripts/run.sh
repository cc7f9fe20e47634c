#!/usr/bin/env bash
# The practice room: the program and the stand-in client on the simulated desktop, playing the
# built-in tour. Extra arguments go to stormcrest-practice (e.g. --script FILE).
#
# Needs only CMake and a C++20 compiler (and a build tool CMake can drive): it installs nothing,
# builds the practice room alone in build/practice (no tests, no benchmarks), and runs it. With
# no compiler (or CMake) here, a practice room built there before runs as it is.
# STORMCREST_PRACTICE_BUILD: another build folder (scripts/run-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

say() { printf 'run.sh: %s\n' "$*" >&2; }

# What is missing, each with how to get it; nothing is installed here.
missing=()
if ! command -v cmake >/dev/null; then
  missing+=("CMake 3.25 or later (Debian/Ubuntu: apt-get install cmake; else https://cmake.org/download/)")
else
  cmake_version=$(cmake --version | sed -n '1s/[^0-9]*\([0-9][0-9.]*\).*/\1/p')
  if [[ $(printf '%s\n' 3.25 "$cmake_version" | sort -V | head -n1) != 3.25 ]]; then
    missing+=("CMake 3.25 or later, this one is $cmake_version (https://cmake.org/download/)")
  fi
fi
compiler=${CXX:-}
if [[ -z $compiler ]]; then
  for candidate in g++ clang++ c++; do
    if command -v "$candidate" >/dev/null; then
      compiler=$candidate
      break
    fi
  done
fi
if [[ -z $compiler ]] || ! command -v "${compiler%% *}" >/dev/null; then
  missing+=("a C++20 compiler, g++ 12 or clang++ 14 or later (Debian/Ubuntu: apt-get install g++)")
fi
generator=()
if command -v make >/dev/null; then
  generator=(-G "Unix Makefiles")
elif command -v ninja >/dev/null; then
  generator=(-G Ninja)
else
  missing+=("make or ninja, for CMake to build with (Debian/Ubuntu: apt-get install make)")
fi
build=${STORMCREST_PRACTICE_BUILD:-build/practice}
if ((${#missing[@]})) && [[ -x $build/practice/stormcrest-practice ]]; then
  say "no build tools here: running the practice room built before in $build (it may be older" \
    "than the sources)"
  if (($#)); then
    exec "$build/practice/stormcrest-practice" "$@"
  fi
  exec "$build/practice/stormcrest-practice" --demo
fi
if ((${#missing[@]})); then
  say "the practice room needs, and this machine lacks:"
  printf '  - %s\n' "${missing[@]}" >&2
  exit 1
fi

if [[ ! -x $build/practice/stormcrest-practice ]]; then
  say "building the practice room in $build with $compiler (the first time takes a few minutes)"
fi
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_BUILD_TYPE=Release -DSTORMCREST_TESTS=OFF -DSTORMCREST_BENCH=OFF >&2
fi
jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
cmake --build "$build" --target stormcrest-practice --parallel "$jobs" >&2
if (($#)); then
  exec "$build/practice/stormcrest-practice" "$@"
fi
exec "$build/practice/stormcrest-practice" --demo
