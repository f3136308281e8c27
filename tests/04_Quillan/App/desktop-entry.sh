#!/usr/bin/env bash
# Installs the desktop part of the build (the desktop entry and the file-type package) into a scratch
# prefix with the build's install step and checks what a file manager needs: a valid entry that opens the
# four types with the program, and a type cache that knows their extensions.
#   desktop-entry.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillan-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

env -u DESTDIR cmake --install "$build" --prefix "$prefix" --component desktop >/dev/null
entry=$prefix/share/applications/net.quillanboard.Tavorin.desktop
desktop-file-validate "$entry"
grep -qx 'Exec=Quillan %F' "$entry"
status=0
for pair in zam:application/x-quillan-zam dzv:application/x-quillan-dzv dzv2:application/x-quillan-dzv2 \
  iwb:application/x-iwb; do
  extension=${pair%%:*}
  type=${pair#*:}
  grep -q "^MimeType=.*$type;" "$entry" || { echo "the entry lacks $type" >&2; status=1; }
  grep -qx "$type:\*\.$extension" "$prefix/share/mime/globs" || { echo "no glob *.$extension for $type" >&2; status=1; }
  grep -q "^$type=.*net.quillanboard.Tavorin.desktop" "$prefix/share/applications/mimeinfo.cache" ||
    { echo "$type does not open with the program" >&2; status=1; }
done
exit $status
