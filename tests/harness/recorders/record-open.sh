#!/usr/bin/env bash
# A hand-off recorder: appends each URL it is given to the record file, one per line.
#   record-open.sh RECORD_FILE URL...
set -euo pipefail
record="$1"
shift
for url in "$@"; do printf '%s\n' "$url" >>"$record"; done
