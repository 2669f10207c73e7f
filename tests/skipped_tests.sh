#!/usr/bin/env bash
# Lists every test that the last ctest run in each build directory given skipped,
# with the reason the test gave (ctest itself shows only "Skipped"). A directory
# without a test log is passed over.
#   bash tests/skipped_tests.sh build build-asan
set -euo pipefail
echo "Skipped tests, with their reasons:"
found=0
for dir in "$@"; do
  log="$dir/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || continue
  # Each test's output sits between its "N/M Testing: NAME" line and the next; a
  # skip prints "FILE:LINE: Skipped", the reason, then "[  SKIPPED ] NAME".
  lines=$(awk -v dir="$dir" '
    /^[0-9]+\/[0-9]+ Testing: / {
      name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); sub(/  # GetParam\(\).*/, "", name)
      reason = ""; inReason = 0; next
    }
    /: Skipped$/ { inReason = 1; next }
    /^\[  SKIPPED \] / {
      if (name != "") print "  " dir ": " name ": " (reason == "" ? "(no reason given)" : reason)
      name = ""; inReason = 0; next
    }
    inReason && NF { reason = reason (reason == "" ? "" : " ") $0 }
  ' "$log")
  if [ -n "$lines" ]; then
    echo "$lines"
    found=1
  fi
done
[ "$found" -eq 1 ] || echo "  none"
