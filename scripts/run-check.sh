#!/usr/bin/env bash
# scripts/run.sh on a machine that has only CMake, a C++ compiler and make: a PATH of nothing
# else (no apt-get, no sudo, no python), an empty environment. It must build and play the tour;
# with no CMake nor compiler it must name them and stop before building anything, unless a
# practice room built before is there: that one it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bare=$(mktemp -d)
trap 'rm -rf "$bare"' EXIT
mkdir "$bare/bin" "$bare/shell"
# The shell's own tools, then the build tools (binutils come with any compiler).
for tool in bash sh dirname sed sort head cat getconf; do
  ln -s "$(command -v "$tool")" "$bare/shell/$tool"
  ln -s "$(command -v "$tool")" "$bare/bin/$tool"
done
for tool in cmake g++ make as ld ar ranlib; do
  ln -s "$(command -v "$tool")" "$bare/bin/$tool"
done

status=0
env -i HOME="$bare" PATH="$bare/shell" STORMCREST_PRACTICE_BUILD="$bare/none" \
  bash scripts/run.sh >"$bare/out" 2>"$bare/err" || status=$?
if [[ $status != 1 ]] || ! grep -q "CMake 3.25 or later" "$bare/err" ||
   ! grep -q "a C++20 compiler" "$bare/err" || [[ -s $bare/out ]]; then
  echo "run-check: with no CMake and no compiler, run.sh gave $status:" >&2
  cat "$bare/err" >&2
  exit 1
fi

status=0
env -i HOME="$bare" PATH="$bare/bin" bash scripts/run.sh >"$bare/out" 2>"$bare/err" || status=$?
if [[ $status != 0 ]] || ! tail -n1 "$bare/out" | grep -q '\* ignored:'; then
  echo "run-check: run.sh with CMake, g++ and make alone gave $status:" >&2
  tail -n 20 "$bare/err" >&2
  exit 1
fi

status=0
env -i HOME="$bare" PATH="$bare/shell" bash scripts/run.sh >"$bare/again" 2>"$bare/err" ||
  status=$?
if [[ $status != 0 ]] || ! cmp -s "$bare/out" "$bare/again"; then
  echo "run-check: with no CMake and no compiler, run.sh did not run the practice room built" \
    "before ($status):" >&2
  tail -n 20 "$bare/err" >&2
  exit 1
fi
echo "run-check: run.sh needs only CMake, g++ and make: $(wc -l <"$bare/out") lines of the tour;" \
  "with neither, it runs the one built before"
