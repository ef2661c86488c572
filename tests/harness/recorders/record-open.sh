#!/usr/bin/env bash
# A hand-off recorder: appends each URL it is given to the record file, one per line, and the umask it
# was started with to RECORD_FILE.umask, one line per start.
#   record-open.sh RECORD_FILE URL...
set -euo pipefail
record="$1"
shift
umask >>"$record.umask"
for url in "$@"; do printf '%s\n' "$url" >>"$record"; done
