#!/usr/bin/env bash
# The backend's tests as CTest runs them, each on a throw-away cluster of its own:
#   backend/tests/run.sh pgtap      the database suite (pg_prove)
#   backend/tests/run.sh contract   the app's client library against the whole stack
#   backend/tests/run.sh web        the page's cloud modules against the whole stack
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
    bash "$root/scripts/backend" deps
    cd "$backend"
    exec node --experimental-websocket --test --test-reporter=spec tests/contract/
    ;;
  web)
    # The page's cloud modules (web/src/cloud/live.test.ts) against a whole stack and the stand-in
    # sign-in provider.
    bash "$root/scripts/backend" deps
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/mlg-live.XXXXXX")"
    if [ "$(id -u)" -eq 0 ]; then cluster="$(mktemp -d /tmp/mlg-pg.XXXXXX)"; else cluster="$scratch/pg"; fi
    export MLG_BACKEND_DIR="$scratch/state" MLG_BACKEND_CLUSTER_DIR="$cluster" MLG_BACKEND_EPHEMERAL=1
    mkfifo "$scratch/provider"
    node "$backend/tests/support/oauthProvider.js" live-client live-provider-secret >"$scratch/provider" &
    provider=$!
    read -r started <"$scratch/provider"
    base="$(node -e 'process.stdout.write(JSON.parse(process.argv[1]).base)' "$started")"
    port="$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{process.stdout.write(String(s.address().port));s.close()})')"
    mkdir -p "$MLG_BACKEND_DIR"
    node -e '
      const [file, base] = process.argv.slice(1);
      const p = (k) => ({ clientId: "live-client", clientSecret: "live-provider-secret",
        authorizeUrl: `${base}/${k}/authorize`, tokenUrl: `${base}/${k}/token`, userInfoUrl: `${base}/${k}/userinfo` });
      require("fs").writeFileSync(file, JSON.stringify({ providers: { google: p("google") }, rollupEverySeconds: 0 }), { mode: 0o600 });
    ' "$MLG_BACKEND_DIR/gateway.json" "$base"
    status=0
    url="$(MLG_BACKEND_PORT="$port" bash "$root/scripts/backend" up | tail -n 1)" || status=$?
    if [ "$status" = 0 ]; then
      (cd "$root/web" && MLG_LIVE_BACKEND="$url" npx vitest run src/cloud/live.test.ts) || status=$?
    fi
    bash "$root/scripts/backend" down || true
    kill "$provider" 2>/dev/null || true
    rm -rf "$scratch" "$cluster"
    exit "$status"
    ;;
  *)
    echo "usage: backend/tests/run.sh pgtap|contract|web" >&2
    exit 2
    ;;
esac
