#!/usr/bin/env bash
# Runs one command on the test road: private user, mount, network and process namespaces in which every
# product host name resolves to loopback, a per-run test CA is trusted by the system bundle, and HOME and
# the XDG folders are throw-away folders with recorders installed as the browser, mail and file handlers.
#
#   road.sh [--host NAME]... [--down NAME]... [--hosts-file FILE] [--display] [--screen WxH] [--bus]
#           [--offline] [--keep] -- COMMAND [ARG]...
#
#   --host NAME        one more host on 127.0.0.1 (also: MLG_ROAD_EXTRA_HOSTS, names split by blanks or commas)
#   --down NAME        NAME resolves to an idle loopback address: connections to it are refused (NAME may
#                      be a build setting such as MLG_SITE_MIRROR_HOST)
#   --hosts-file FILE  the product's hosts, "SETTING=name" or "name" per line; default: every MLG_*_HOST
#                      entry of cmake/BuildSettings.cmake
#   --display          the command runs on a virtual X display of its own (Xvfb)
#   --screen WxH       the size of that display's screen (default 1920x1080)
#   --bus              the command runs on a D-Bus session bus of its own (dbus-run-session)
#   --offline          no default route: pages start offline until the route is added (lib/road.js)
#   --keep             keep the run's folder (it is always kept when the command fails)
#
# Exit status: the command's. When the namespaces cannot be made the run fails under CI=true and answers
# 77 (a skip for CTest) otherwise, with the reason on stderr either way.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
readonly kRoadUnavailable=86
readonly kSkip=77
readonly kIdleAddress=127.0.0.9

road_unavailable() {
  echo "road.sh: cannot build the test road: $*" >&2
  if [ "${CI:-}" = "true" ]; then
    echo "road.sh: FAILED (CI=true: a harness test never skips)" >&2
    exit 1
  fi
  echo "road.sh: SKIPPED (set CI=true to make this a failure)" >&2
  exit "$kSkip"
}

# --- Inside the namespaces: network, mounts, environment, then the command. ---
if [ "${1:-}" = "--inside" ]; then
  dir="$2"
  shift 2
  [ "${1:-}" = "--" ] && shift
  fail_inside() { echo "road.sh: $*" >&2; exit "$kRoadUnavailable"; }
  ip link set lo up || fail_inside "cannot bring lo up"
  # Without a second address WebKit's lookups (AI_ADDRCONFIG) find no usable interface.
  ip addr add 127.0.0.2/32 dev lo || fail_inside "cannot add 127.0.0.2"
  if [ "$(cat "$dir/online")" = "1" ]; then
    ip route add default dev lo || fail_inside "cannot add the default route"
  fi
  mount --bind "$dir/etc/hosts" /etc/hosts || fail_inside "cannot mount the hosts file over /etc/hosts"
  bundle=/etc/ssl/certs/ca-certificates.crt
  [ -f "$bundle" ] || fail_inside "no system CA bundle at $bundle"
  mount --bind "$dir/etc/ca-certificates.crt" "$bundle" || fail_inside "cannot mount the CA bundle over $bundle"
  # shellcheck disable=SC1091
  set -a
  . "$dir/env"
  set +a
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
  unset DBUS_SESSION_BUS_ADDRESS DISPLAY XAUTHORITY WAYLAND_DISPLAY
  if [ "$(cat "$dir/display")" = "1" ]; then
    # The display is the run's own: its socket folder is private and its abstract socket lives in this
    # network namespace, so it takes no lock in the shared /tmp (a lock it left when the namespace ends
    # would look stale to no one outside, and other servers' locks look stale from in here). Xvfb tells
    # its number once it listens (-displayfd). It ends with this process namespace.
    mkdir -p "$dir/x11"
    chmod 1777 "$dir/x11"
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix || fail_inside "no /tmp/.X11-unix"
    mount --bind "$dir/x11" /tmp/.X11-unix || fail_inside "cannot mount a private X socket folder"
    Xvfb -displayfd 3 -nolock -screen 0 "$(cat "$dir/screen")x24" -nolisten tcp 3>"$dir/display-number" 2>"$dir/xvfb.log" &
    for _ in $(seq 1 100); do
      [ -s "$dir/display-number" ] && break
      kill -0 $! 2>/dev/null || fail_inside "Xvfb did not start: $(cat "$dir/xvfb.log")"
      sleep 0.1
    done
    [ -s "$dir/display-number" ] || fail_inside "Xvfb chose no display"
    export DISPLAY=":$(tr -d '[:space:]' <"$dir/display-number")"
  fi
  cmd=("$@")
  if [ "$(cat "$dir/bus")" = "1" ]; then
    cmd=(dbus-run-session -- "${cmd[@]}")
  fi
  exec "${cmd[@]}"
fi

# --- Outside: the run's folder, certificates, hosts, XDG folders and recorders. ---
extra=()
down=()
hosts_file=""
display=0
screen=1920x1080
bus=0
online=1
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --host) extra+=("$2"); shift 2 ;;
    --down) down+=("$2"); shift 2 ;;
    --hosts-file) hosts_file="$2"; shift 2 ;;
    --display) display=1; shift ;;
    --screen) screen="$2"; shift 2 ;;
    --bus) bus=1; shift ;;
    --offline) online=0; shift ;;
    --keep) keep=1; shift ;;
    --) shift; break ;;
    *) echo "road.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "road.sh: no command given" >&2; exit 2; }
[[ "$screen" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "road.sh: --screen wants WIDTHxHEIGHT, not $screen" >&2; exit 2; }
extra_env="${MLG_ROAD_EXTRA_HOSTS:-}"
for name in ${extra_env//,/ }; do extra+=("$name"); done

for tool in unshare ip mount openssl; do
  command -v "$tool" >/dev/null 2>&1 || road_unavailable "$tool is not installed (scripts/install-deps)"
done
[ "$display" = 0 ] || command -v Xvfb >/dev/null 2>&1 || road_unavailable "Xvfb is not installed"
[ "$bus" = 0 ] || command -v dbus-run-session >/dev/null 2>&1 || road_unavailable "dbus-run-session is not installed"

base="${MLG_TEST_TMP:-${TMPDIR:-/tmp}}"
mkdir -p "$base"
dir="$(mktemp -d "$base/road.XXXXXX")"
status=0
cleanup() {
  if [ "$keep" = 1 ] || [ "$status" != 0 ]; then
    echo "road.sh: the run's folder is kept: $dir" >&2
  else
    rm -rf "$dir"
  fi
}
trap cleanup EXIT

# Host names: SETTING=name pairs, so tests can ask for a host by its build setting.
declare -a settings=()
if [ -n "$hosts_file" ]; then
  while IFS= read -r line; do
    line="${line%%#*}"
    line="$(echo "$line" | tr -d '[:space:]')"
    [ -n "$line" ] && settings+=("$line")
  done <"$hosts_file"
else
  while IFS= read -r pair; do settings+=("$pair"); done < <(
    sed -nE 's/^[[:space:]]*set\((MLG_[A-Z0-9_]*_HOST)[[:space:]]+"([^"]+)".*/\1=\2/p' "$root/cmake/BuildSettings.cmake")
fi
names=()
for pair in "${settings[@]}"; do names+=("${pair#*=}"); done
# A host given by its build setting (MLG_SITE_MIRROR_HOST) stands for that setting's name.
by_setting() {
  local pair
  if [[ "$1" =~ ^MLG_[A-Z0-9_]+_HOST$ ]]; then
    for pair in "${settings[@]}"; do
      [ "${pair%%=*}" = "$1" ] && { echo "${pair#*=}"; return; }
    done
    echo "road.sh: no build setting $1" >&2
    exit 2
  fi
  echo "$1"
}
for i in "${!down[@]}"; do down[$i]="$(by_setting "${down[$i]}")"; done
for i in "${!extra[@]}"; do extra[$i]="$(by_setting "${extra[$i]}")"; done
names+=("${extra[@]}")

is_down() {
  local n
  for n in "${down[@]}"; do [ "$n" = "$1" ] && return 0; done
  return 1
}

mkdir -p "$dir/etc" "$dir/tls" "$dir/records" "$dir/home/Downloads" "$dir/data/applications" "$dir/config" \
  "$dir/cache" "$dir/state" "$dir/runtime"
chmod 700 "$dir/runtime"
{
  echo "127.0.0.1 localhost $(hostname 2>/dev/null || echo localhost)"
  echo "::1 localhost ip6-localhost ip6-loopback"
  for n in "${names[@]}"; do is_down "$n" || echo "127.0.0.1 $n"; done
  for n in "${down[@]}"; do echo "$kIdleAddress $n"; done
} >"$dir/etc/hosts"

# One CA per run; one server certificate naming every host, also those that are down (a test may bring
# one back by pointing it at 127.0.0.1 itself).
tls="$dir/tls"
san="IP:127.0.0.1"
for n in "${names[@]}" "${down[@]}"; do san="$san,DNS:$n"; done
openssl_quiet() { openssl "$@" >/dev/null 2>&1 || road_unavailable "openssl $1 failed"; }
openssl_quiet req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/ca.key" \
  -out "$tls/ca.pem" -days 2 -subj "/CN=Marrowlight test road CA $$" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl_quiet req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/server.key" \
  -out "$tls/server.csr" -subj "/CN=${names[0]:-localhost}"
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
  "extendedKeyUsage=serverAuth" "subjectAltName=$san" >"$tls/server.ext"
openssl_quiet x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
  -days 2 -extfile "$tls/server.ext" -out "$tls/server.pem"
cat /etc/ssl/certs/ca-certificates.crt "$tls/ca.pem" >"$dir/etc/ca-certificates.crt" 2>/dev/null ||
  road_unavailable "cannot read the system CA bundle"

# The road's description for lib/road.js.
describe=()
for pair in "${settings[@]}"; do describe+=(--setting "$pair"); done
for n in "${extra[@]}"; do describe+=(--extra "$n"); done
for n in "${down[@]}"; do describe+=(--down "$n"); done
node "$here/lib/describe.js" "$dir/road.json" "${describe[@]}"

bash "$here/recorders/install.sh" "$dir"

cat >"$dir/env" <<ENV
MLG_ROAD_DIR=$dir
MLG_ROAD_HARNESS=$here
HOME=$dir/home
XDG_DATA_HOME=$dir/data
XDG_CONFIG_HOME=$dir/config
XDG_CACHE_HOME=$dir/cache
XDG_STATE_HOME=$dir/state
XDG_RUNTIME_DIR=$dir/runtime
XDG_DATA_DIRS=$dir/data:/usr/local/share:/usr/share
XDG_CONFIG_DIRS=/etc/xdg
USER=road
GDK_BACKEND=x11
NO_AT_BRIDGE=1
GIO_USE_VFS=local
WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
ENV
echo "$display" >"$dir/display"
echo "$screen" >"$dir/screen"
echo "$bus" >"$dir/bus"
echo "$online" >"$dir/online"

unshare -rmnp --fork --mount-proc true 2>/dev/null ||
  road_unavailable "unshare -rmnp is refused here (unprivileged user namespaces switched off?)"
# A process namespace too: whatever the command leaves running ends with it.
set +e
unshare -rmnp --fork --mount-proc bash "$here/road.sh" --inside "$dir" -- "$@"
status=$?
set -e
if [ "$status" = "$kRoadUnavailable" ]; then
  status=1
  road_unavailable "the namespace could not be set up (see above)"
fi
exit "$status"
