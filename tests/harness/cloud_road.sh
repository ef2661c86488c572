#!/usr/bin/env bash
# The cloud road: a throw-away PostgreSQL cluster outside the road's namespaces (its Unix socket reaches
# into them), then the road test, which runs the gateway inside on the backend host's own address.
#
#   cloud_road.sh [road.sh options] -- COMMAND...
#
# The command finds the gateway's configuration (database connections and secrets) in $MLG_CLOUD_CONFIG.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/mlg-cloud-road.XXXXXX")"
# Run as root, the cluster belongs to `postgres`, which must reach its folder.
if [ "$(id -u)" -eq 0 ]; then cluster="$(mktemp -d /tmp/mlg-pg.XXXXXX)"; else cluster="$scratch/pg"; fi
export MLG_BACKEND_DIR="$scratch/state" MLG_BACKEND_CLUSTER_DIR="$cluster" MLG_BACKEND_EPHEMERAL=1
status=0
stop() {
  bash "$root/scripts/backend" down >/dev/null 2>&1 || true
  rm -rf "$scratch" "$cluster"
}
trap stop EXIT
config="$(bash "$root/scripts/backend" cluster | tail -n 1)"
export MLG_CLOUD_CONFIG="$config"
"$here/road.sh" "$@" || status=$?
exit "$status"
