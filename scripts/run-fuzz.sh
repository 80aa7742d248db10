#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its seed corpus (fuzz/corpus/<target>) and prints one line
# per target. New inputs go to a scratch corpus, so the repository's seeds stay as they are. A crash, a leak
# or a failed check leaves its input and log under the build folder and fails the run.
#
#   scripts/run-fuzz.sh BUILD_DIR SECONDS_PER_TARGET [TARGET...]
set -euo pipefail

build=$1
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(handle_invoke asset_path)
root=$(cd "$(dirname "$0")/.." && pwd)
work="$build/fuzz-runs"
mkdir -p "$work"

status=0
for target in "${targets[@]}"; do
  scratch="$work/$target-corpus"
  rm -rf "$scratch" && mkdir -p "$scratch"
  log="$work/$target.log"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$build/fuzz_$target" "$scratch" "$root/fuzz/corpus/$target" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
       -artifact_prefix="$work/$target-" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    echo "fuzz $target: ${runs:-?} runs in ${seconds} s, coverage ${cov:-?} edges, ${ft:-?} features, crashes 0"
  else
    status=1
    echo "fuzz $target: FAILED (log $log)"
    grep -E 'FAULT|ERROR|SUMMARY|artifact|==[0-9]+==' "$log" | head -20 || true
  fi
done
exit $status
