#!/usr/bin/env bash
# The shipped picture against a fresh one: scripts/screenshot.sh takes the three windows again
# from the built exes, and the result must be docs/screenshot.png pixel for pixel. A shot can
# come out wrong when the machine is slow (a step of the script's lands before the shot), so a
# differing shot is taken once more; the check fails when both differ, printing how many pixels
# differ and leaving the fresh shot and the difference picture in BUILD.
#
# Usage: scripts/check-screenshot.sh [PICTURE]   (default docs/screenshot.png; STORMCREST_BUILD:
#        the x86_64 build, default build/win64)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${STORMCREST_BUILD:-build/win64}
shipped=${1:-docs/screenshot.png}
fresh=$build/screenshot-fresh.png
for attempt in 1 2; do
  bash scripts/screenshot.sh "$fresh"
  # AE: the number of pixels that differ; compare exits 1 when they differ, 2 on trouble.
  differing=$(compare -metric AE "$shipped" "$fresh" "$build/screenshot-difference.png" 2>&1) ||
    true
  if [[ $differing == 0 ]]; then
    echo "check-screenshot: $shipped is the fresh shot, pixel for pixel"
    exit 0
  fi
  echo "check-screenshot: shot $attempt: $differing pixels differ from $shipped" >&2
done
echo "check-screenshot: FAIL: $shipped is not what the exes draw now (fresh: $fresh, the" \
  "difference: $build/screenshot-difference.png); take it again with scripts/screenshot.sh" >&2
exit 1
