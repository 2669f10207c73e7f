#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds on a copy
# of its seed corpus; any finding (a crash, a leak, a timeout) fails the run.
#   bash fuzz/run.sh 30      # the bounded run `make test` does
#   bash fuzz/run.sh 3600    # a longer run
set -euo pipefail
seconds=${1:-30}
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDIALSHIFT_FUZZ=ON -DDIALSHIFT_TESTS=OFF -DDIALSHIFT_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null
status=0
for target in build-fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  artifacts=$(mktemp -d)
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" "$corpus" -max_total_time="$seconds" -max_len=102400 -rss_limit_mb=1024 \
       -timeout=10 -artifact_prefix="$artifacts/" -print_final_stats=0 >"$artifacts/log" 2>&1; then
    echo "$name: finding"; tail -n 40 "$artifacts/log"; ls "$artifacts"; status=1
  else
    grep -E '^#[0-9]+.*DONE|Done [0-9]+ runs' "$artifacts/log" | tail -n 1 || true
  fi
  rm -rf "$corpus"
done
exit $status
