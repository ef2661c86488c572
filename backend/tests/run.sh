#!/usr/bin/env bash
# The backend's tests as CTest runs them, each on a throw-away cluster of its own:
#   backend/tests/run.sh pgtap      the database suite (pg_prove)
#   backend/tests/run.sh contract   the app's client library against the whole stack
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
backend="$root/backend"

command -v node >/dev/null || { echo "node is missing (scripts/install-deps)" >&2; exit 1; }
[ -x /usr/lib/postgresql/15/bin/initdb ] || { echo "PostgreSQL 15 is missing (scripts/install-deps)" >&2; exit 1; }

case "${1:-}" in
  pgtap)
    command -v pg_prove >/dev/null || { echo "pg_prove is missing (scripts/install-deps)" >&2; exit 1; }
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/mlg-pgtap.XXXXXX")"
    # Run as root, the cluster belongs to `postgres`, which must reach its folder.
    if [ "$(id -u)" -eq 0 ]; then cluster="$(mktemp -d /tmp/mlg-pg.XXXXXX)"; else cluster="$scratch/pg"; fi
    export MLG_BACKEND_DIR="$scratch/state" MLG_BACKEND_CLUSTER_DIR="$cluster" MLG_BACKEND_EPHEMERAL=1
    status=0
    bash "$root/scripts/backend" test || status=$?
    bash "$root/scripts/backend" down || true
    rm -rf "$scratch" "$cluster"
    exit "$status"
    ;;
  contract)
    lock="$backend/package-lock.json" stamp="$backend/node_modules/.package-lock.json"
    if [ ! -f "$stamp" ] || [ "$lock" -nt "$stamp" ]; then
      (cd "$backend" && npm ci --no-audit --no-fund --loglevel=error)
    fi
    cd "$backend"
    exec node --experimental-websocket --test --test-reporter=spec tests/contract/
    ;;
  *)
    echo "usage: backend/tests/run.sh pgtap|contract" >&2
    exit 2
    ;;
esac
