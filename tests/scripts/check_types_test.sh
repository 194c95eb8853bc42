#!/usr/bin/env bash
# Runs scripts/check-types on a scratch tree of one header and one source file per case, and
# checks that it passes or names the fault.
# Usage: tests/scripts/check_types_test.sh [checkout]
set -uo pipefail
checkout="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# header body | source body | "ok" or a part of the message the check must print
cases='
class A : public B {;  KORVANE_DECLARE_TYPE(A, B, "N.A")|KORVANE_DEFINE_TYPE(N::A)|ok
class A : public B {;  KORVANE_DECLARE_TYPE(A, B, "N.A")|// nothing|A has no KORVANE_DEFINE_TYPE line
class A : public B {;  KORVANE_DECLARE_TYPE(A, B, "N.A")|KORVANE_DEFINE_TYPE(N::A);KORVANE_DEFINE_TYPE(N::A)|defined more than once
class A : public B {;  KORVANE_TYPE(A, B, "N.A")|// nothing|a header class uses KORVANE_DECLARE_TYPE
template <class T>;class A : public B {;  KORVANE_TYPE(A, B, "N.A")|// nothing|ok
'
while IFS='|' read -r header source expected; do
  [ -z "$header" ] && continue
  rm -rf "$scratch/src" && mkdir -p "$scratch/src/n"
  tr ';' '\n' <<<"$header" >"$scratch/src/n/a.h"
  tr ';' '\n' <<<"$source" >"$scratch/src/n/a.cpp"
  output=$("$checkout/scripts/check-types" "$scratch" 2>&1)
  status=$?
  if [ "$expected" = ok ]; then
    [ $status -eq 0 ] || { echo "FAIL: '$header' / '$source' should pass: $output"; failed=1; }
  elif [ $status -eq 0 ] || ! grep -qF "$expected" <<<"$output"; then
    echo "FAIL: '$header' / '$source' should fail with '$expected', got ($status): $output"
    failed=1
  fi
done <<<"$cases"
exit $failed
