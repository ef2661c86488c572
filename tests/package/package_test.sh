#!/usr/bin/env bash
# The Debian package as a user gets it: CPack packs this build, the package is unpacked into a scratch
# root, its menu entry, AppStream file and icons are validated, lintian finds no error, and the installed
# executable starts and shows its main window without registering anything in the user's folders.
# Needs: cpack, dpkg-deb, desktop-file-validate, appstreamcli, lintian, xdotool and a display.
set -euo pipefail
build="${1:?usage: package_test.sh <build folder>}"
app_id=com.marrowlight.desktop
title="Marrowlight — MTG Arena Companion"

mkdir -p "${MLG_TEST_TMP:-/tmp}"
work="$(mktemp -d "${MLG_TEST_TMP:-/tmp}/package.XXXXXX")"
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/dist" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
package="$(ls "$work"/dist/marrowlight_*.deb)" || fail "no package made"
echo "package: $(basename "$package")"

depends="$(dpkg-deb -f "$package" Depends)"
echo "Depends: $depends"
case "$depends" in *libwebkit2gtk-4.1-0*) ;; *) fail "the dependencies do not name WebKitGTK: $depends" ;; esac
# Japanese and Korean draw as boxes without a CJK font: the package recommends one.
recommends="$(dpkg-deb -f "$package" Recommends)"
echo "Recommends: $recommends"
case "$recommends" in *fonts-noto-cjk*) ;; *) fail "the package does not recommend a CJK font: $recommends" ;; esac

lintian --fail-on error "$package" || fail "lintian reports errors"

root="$work/root"
dpkg-deb -x "$package" "$root"
# Hints count too: one of them is a menu entry filed under two main categories, shown twice in a menu.
validated="$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1)" || { echo "$validated"; fail "the menu entry does not validate"; }
[ -z "$validated" ] || { echo "$validated"; fail "the menu entry validates only with hints"; }
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the AppStream file does not validate"

# The listing's screenshot is the picture kept in docs/screenshots/, of the size the listing gives.
python3 - "$root/usr/share/metainfo/$app_id.metainfo.xml" "$(cd "$(dirname "$0")/../.." && pwd)/docs/screenshots" <<'PY' ||
import os, struct, sys, xml.etree.ElementTree as tree
image = tree.parse(sys.argv[1]).find("screenshots/screenshot/image")
path = os.path.join(sys.argv[2], image.text.rsplit("/", 1)[-1])
with open(path, "rb") as f:
    head = f.read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n", path
size = struct.unpack(">II", head[16:24])
assert size == (int(image.get("width")), int(image.get("height"))), f"{path}: {size}, the listing says {image.attrib}"
PY
  fail "the AppStream screenshot is not the picture in docs/screenshots"

python3 - "$root" "$app_id" <<'PY' || fail "icons missing or of the wrong size"
import struct, sys
root, app = sys.argv[1], sys.argv[2]
for size in (32, 128, 256):
    path = f"{root}/usr/share/icons/hicolor/{size}x{size}/apps/{app}.png"
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    width, height = struct.unpack(">II", head[16:24])
    assert (width, height) == (size, size), f"{path}: {width}x{height}"
svg = f"{root}/usr/share/icons/hicolor/scalable/apps/{app}.svg"
assert open(svg).read().lstrip().startswith("<svg"), svg
PY

# The installed copy answers on the terminal, and its manual page names every switch its usage does.
version="$("$root/usr/bin/marrowlight" --version)" || fail "--version failed"
[ "$version" = "Marrowlight $(dpkg-deb -f "$package" Version)" ] || fail "--version printed \"$version\""
usage="$("$root/usr/bin/marrowlight" --help)" || fail "--help failed"
manual="$(zcat "$root/usr/share/man/man1/marrowlight.1.gz" | MANWIDTH=200 man -l - 2>/dev/null)"
for switch in $(printf '%s\n' "$usage" | grep -oE '^  (-[a-z], )?--[a-z]+' | grep -oE -- '--[a-z]+'); do
  printf '%s\n' "$manual" | grep -qe "$switch" || fail "the manual page does not name $switch"
done

# Start the installed copy with a profile of its own and wait for its window.
profile="$work/profile"
mkdir -p "$profile"/{home,data,config,cache,state,runtime}
chmod 700 "$profile/runtime"
HOME="$profile/home" XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" \
  XDG_CACHE_HOME="$profile/cache" XDG_STATE_HOME="$profile/state" XDG_RUNTIME_DIR="$profile/runtime" \
  "$root/usr/bin/marrowlight" >"$work/program.log" 2>&1 &
program_pid=$!
found=""
for _ in $(seq 1 120); do
  if ! kill -0 "$program_pid" 2>/dev/null; then cat "$work/program.log"; fail "the installed program ended"; fi
  for window in $(xdotool search --pid "$program_pid" --name "" 2>/dev/null); do
    if [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$title" ]; then found="$window"; fi
  done
  [ -n "$found" ] && break
  sleep 0.25
done
[ -n "$found" ] || { cat "$work/program.log"; fail "no window titled \"$title\" within 30 s"; }
echo "window $found: $title"
if [ -e "$profile/data/applications" ] && [ -n "$(ls -A "$profile/data/applications")" ]; then
  ls -la "$profile/data/applications"
  fail "the installed copy wrote desktop entries into the user's folders"
fi
echo "package test: passed"
