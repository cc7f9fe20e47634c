#!/usr/bin/env bash
# The practice room: the program and the stand-in client on the simulated desktop, playing the
# built-in tour. Extra arguments go to stormcrest-practice (e.g. --script FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
cmake --preset native >&2
cmake --build --preset native --target stormcrest-practice >&2
if (($#)); then
  exec build/native/practice/stormcrest-practice "$@"
fi
exec build/native/practice/stormcrest-practice --demo
