#!/usr/bin/env bash
# Runs every fuzz target of a build for 60 seconds each, several at once when there are cores
# for it, and fails when any of them finds a crash, a sanitizer report or a hang.
# Usage: tests/fuzz/run-all.sh <build-dir>
set -euo pipefail
build=${1:?usage: run-all.sh <build-dir>}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t fuzzers < <(find "$build/tests/fuzz" -maxdepth 1 -type f -name '*_fuzzer' -perm -u+x | sort)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/tests/fuzz (build the fuzz_targets target first)" >&2
  exit 1
fi
parallel=$(( $(nproc) / 2 ))
[ "$parallel" -ge 1 ] || parallel=1
results="$build/fuzz-results"
mkdir -p "$results"

run_one() {
  local fuzzer=$1 name corpus seeds
  name=$(basename "$fuzzer")
  corpus="$build/fuzz-corpus/$name"
  seeds="$here/seeds/${name%_fuzzer}"
  mkdir -p "$corpus"
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if (cd "$results" && "$fuzzer" -max_total_time=60 -timeout=25 -rss_limit_mb=2048 \
        -artifact_prefix="$results/$name-" "${dirs[@]}" >"$results/$name.log" 2>&1); then
    echo "ok    $name"
  else
    echo "FAIL  $name (see $results/$name.log)"
    tail -n 30 "$results/$name.log"
    return 1
  fi
}

failed=0
pids=()
for fuzzer in "${fuzzers[@]}"; do
  run_one "$fuzzer" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit $failed
