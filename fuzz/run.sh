#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on a copy of its seed corpus,
# up to FUZZ_JOBS of them at a time (default: all); any finding (a crash, a leak, a
# timeout) fails the run. Each target's runs and runs per second are printed.
#   bash fuzz/run.sh 30                   # each target for 30 seconds (make test)
#   bash fuzz/run.sh --runs 10000000 7200 # each for 10 million runs, at most 2 hours
set -euo pipefail
runs=""
if [ "${1:-}" = "--runs" ]; then
  runs=$2
  seconds=${3:-7200}
else
  seconds=${1:-30}
fi
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDIALSHIFT_FUZZ=ON -DDIALSHIFT_TESTS=OFF -DDIALSHIFT_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" >/dev/null
targets=()
for target in build-fuzz/fuzz/*_fuzz; do [ -x "$target" ] && targets+=("$target"); done
jobs=${FUZZ_JOBS:-${#targets[@]}}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target: its corpus and artifacts under $work/NAME, its exit status in $work/NAME/status.
fuzz_one() {
  local target=$1 name
  name=$(basename "$target")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$name/corpus/"
  local limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit+=(-runs="$runs")
  local status=0
  "$target" "$work/$name/corpus" "${limit[@]}" -max_len=102400 -rss_limit_mb=1024 -timeout=10 \
    -artifact_prefix="$work/$name/artifacts/" -print_final_stats=0 >"$work/$name/log" 2>&1 || status=$?
  echo "$status" >"$work/$name/status"
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzzing $(basename "$target") ${runs:+for $runs runs, at most }${seconds}s"
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  done_line=$(grep -E '^Done [0-9]+ runs' "$work/$name/log" | tail -n 1 || true)
  if [ "$(cat "$work/$name/status")" != 0 ]; then
    echo "$name: finding"; tail -n 40 "$work/$name/log"; ls "$work/$name/artifacts"; status=1
  elif [ -n "$runs" ] && ! grep -qE "^Done $runs runs" "$work/$name/log"; then
    echo "$name: did not reach $runs runs in ${seconds}s (${done_line:-no summary})"; status=1
  else
    echo "$name: ${done_line:-no summary}" | awk '{ if ($6 > 0) printf "%s (%d runs/s)\n", $0, $3 / $6; else print }'
  fi
done
exit $status
