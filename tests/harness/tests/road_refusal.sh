#!/usr/bin/env bash
# A road that cannot make its namespaces fails under CI=true and is a visible skip (77) elsewhere; the
# command never runs either way. unshare is shadowed by one that refuses, as a host without user
# namespaces does.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${MLG_TEST_TMP:-${TMPDIR:-/tmp}}"
mkdir -p "$base"
fake="$(mktemp -d "$base/road-refusal.XXXXXX")"
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\necho "unshare: operation not permitted" >&2\nexit 1\n' >"$fake/unshare"
chmod +x "$fake/unshare"
failures=0
check() {  # check EXPECTED CI-VALUE
  rm -f "$fake/ran"
  CI="$2" PATH="$fake:$PATH" bash "$here/road.sh" -- touch "$fake/ran" 2>"$fake/stderr"
  local rc=$?
  if [ "$rc" != "$1" ] || [ -e "$fake/ran" ]; then
    echo "CI=$2: expected status $1 and no command run, got $rc ($(cat "$fake/stderr"))"
    failures=$((failures + 1))
  fi
  grep -q "cannot build the test road" "$fake/stderr" || { echo "CI=$2: no reason given"; failures=$((failures + 1)); }
}
check 1 true
check 77 ""
check 77 false
exit "$failures"
