#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (a build of their own; the main build stays GCC) and
# runs each for a bounded time, starting from its committed seeds. Prints the executions per
# target; a finding stops the script with the fuzzer's report and leaves the input under
# build/fuzz/findings/. FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
build=build/fuzz
targets=(commands fade records scanner welcome snapshot)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTORMCREST_FUZZ=ON -DSTORMCREST_TESTS=OFF -DSTORMCREST_WERROR=ON >/dev/null
cmake --build "$build" --target fuzzers -j2 >/dev/null

status=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  log="$build/fuzz_$target.log"
  mkdir -p "$work" "$findings"
  if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$target" \
    >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    printf 'fuzz_%-9s %10s executions in %ss, no finding\n' "$target" "$runs" "$seconds"
  else
    echo "fuzz_$target: FINDING (input in $findings)"
    grep -A30 -E '==ERROR|deadly signal|SUMMARY' "$log" | head -60
    status=1
  fi
done
exit $status
