#!/usr/bin/env bash
# Runs the build's whole install step into a scratch prefix and checks what a user's desktop needs of it:
# both programs (Quillan, and the converter Varnel with libTarnby beside it) reachable among the programs
# and from Quillan's folder, a valid desktop entry for each whose command is installed, and the icon each
# entry names in the hicolor theme at every usual size.
#   install-step.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillan-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

if ! env -u DESTDIR cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1; then
  cat "$prefix/install.log" >&2
  exit 1
fi
status=0
fail() {
  echo "$*" >&2
  status=1
}

# The programs: each link leads to an executable file.
for pair in bin/Quillan:lib/quillan/Quillan bin/Varnel:lib/quillan/varnel/Varnel \
  lib/quillan/Varnel:lib/quillan/varnel/Varnel; do
  link=$prefix/${pair%%:*}
  target=$prefix/${pair#*:}
  [ -x "$target" ] && [ ! -L "$target" ] || fail "${pair#*:} is not an installed program"
  [ "$(readlink -f "$link")" = "$(readlink -f "$target")" ] || fail "${pair%%:*} does not lead to ${pair#*:}"
done
[ -f "$prefix/lib/quillan/varnel/libTarnby.so" ] || fail "libTarnby is not beside Varnel"
[ -f "$prefix/lib/quillan/varnel/resources/Localizable.strings" ] || fail "Varnel has no resources"
[ -f "$prefix/lib/quillan/resources/overwrites.ini" ] || fail "Quillan has no resources"
# Varnel finds libTarnby through its run path (the loader resolves the links to the program first).
# (The lists are read whole: grep -q ending a pipe early would fail it under pipefail.)
libraries=$(ldd "$prefix/lib/quillan/varnel/Varnel")
if grep -q "not found" <<<"$libraries"; then
  echo "$libraries" >&2
  fail "Varnel's libraries are not all found"
fi
grep -q "$prefix/lib/quillan/varnel/libTarnby.so" <<<"$libraries" || fail "Varnel loads another libTarnby"

# The desktop entries and their icons.
for pair in net.quillanboard.Tavorin:Quillan net.quillanboard.Varnel:Varnel; do
  id=${pair%%:*}
  program=${pair#*:}
  entry=$prefix/share/applications/$id.desktop
  if [ ! -f "$entry" ]; then
    fail "no desktop entry $id"
    continue
  fi
  desktop-file-validate "$entry" || fail "$id.desktop is not valid"
  command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ "$command" = "$program" ] || fail "$id.desktop starts '$command', not $program"
  [ -x "$prefix/bin/$command" ] || fail "$id.desktop names $command, which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ "$icon" = "$id" ] || fail "$id.desktop names the icon '$icon'"
  for side in 16 32 48 64 128 256; do
    picture=$prefix/share/icons/hicolor/${side}x${side}/apps/$icon.png
    kind=$(file "$picture")
    grep -q "PNG image data, $side x $side," <<<"$kind" || fail "no $side px icon $icon: $kind"
  done
done
exit $status
