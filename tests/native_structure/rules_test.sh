#!/usr/bin/env bash
# The include check over a small tree in which each rule is broken once, beside includes that every rule
# allows (a module's own headers, lower modules, generated settings, a commented-out include): it must
# report exactly the broken ones and fail.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(bash "$here/../../scripts/check-native-structure" "$here/fixture/src" 2>/dev/null)"
status=$?
if [ "$status" -ne 1 ]; then
  echo "expected status 1 from the check, got $status" >&2
  exit 1
fi
diff -u "$here/expected.txt" <(printf '%s\n' "$out")
