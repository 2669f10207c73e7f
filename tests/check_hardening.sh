#!/usr/bin/env bash
# Checks that each binary given carries the hardening Debian gives its own builds:
# a position-independent executable, relocations bound at start and then read-only
# (GNU_RELRO with BIND_NOW), the stack protector and glibc's checked calls.
#   bash tests/check_hardening.sh build/dialshift
set -euo pipefail
status=0
for binary in "$@"; do
  failed=0
  fail() { echo "$binary: $1"; failed=1; status=1; }
  header=$(readelf -hW "$binary")
  segments=$(readelf -lW "$binary")
  dynamic=$(readelf -dW "$binary")
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -Eq 'Type: +DYN' <<<"$header" && grep -Eq 'FLAGS_1.* PIE' <<<"$dynamic" ||
    fail "not a position-independent executable"
  grep -q GNU_RELRO <<<"$segments" || fail "no GNU_RELRO segment (-z relro)"
  grep -Eq '\(FLAGS\).* BIND_NOW' <<<"$dynamic" || fail "no BIND_NOW (-z now)"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "no stack protector (__stack_chk_fail)"
  # The checked calls: __memcpy_chk, __snprintf_chk and their kin.
  checked=$(grep -oE ' __[a-z0-9_]+_chk\b' <<<"$symbols" | sort -u | tr -d ' ' | tr '\n' ' ' || true)
  [ -n "$checked" ] || fail "no checked calls (_FORTIFY_SOURCE)"
  [ $failed -eq 0 ] && echo "$binary: PIE, GNU_RELRO, BIND_NOW, __stack_chk_fail, ${checked% }"
done
exit $status
