#!/usr/bin/env bash
# Installs the hand-off recorders of one road run: desktop entries in the run's XDG data folder that are
# the default browser (http, https, HTML), mail program (mailto) and folder viewer (inode/directory).
# Each appends the URL it is given, one per line, to records/<kind>.txt in the run's folder.
#   install.sh RUN_DIR
set -euo pipefail
dir="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
apps="$dir/data/applications"
mkdir -p "$apps" "$dir/config" "$dir/records"

# Exec arguments are quoted; the format reserves ", `, $ and \ inside quotes, and % everywhere.
exec_quote() {
  local s="$1"
  s="${s//\\/\\\\}"; s="${s//\"/\\\"}"; s="${s//\`/\\\`}"; s="${s//\$/\\\$}"; s="${s//%/%%}"
  printf '"%s"' "$s"
}

entry() {  # entry NAME KIND MIME-TYPES
  cat >"$apps/$1.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Road $2 recorder
NoDisplay=true
Exec=$(exec_quote "$here/record-open.sh") $(exec_quote "$dir/records/$2.txt") %u
MimeType=$3
ENTRY
}
entry road-browser browser "x-scheme-handler/http;x-scheme-handler/https;text/html;"
entry road-mail mail "x-scheme-handler/mailto;"
entry road-files files "inode/directory;"

cat >"$dir/config/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/http=road-browser.desktop
x-scheme-handler/https=road-browser.desktop
text/html=road-browser.desktop
x-scheme-handler/mailto=road-mail.desktop
inode/directory=road-files.desktop
LIST
