#!/usr/bin/env bash
# Stages the build's install step under DESTDIR, as a package does, and checks that it leaves its prefix
# untouched; then moves the staged tree elsewhere, removes the staging folder, and uses what was installed
# from there: every link of the tree is relative and leads to a file of the tree; both programs start from
# the moved bin/ on the fixture's X server, from their own folders, and find their resources; the menu
# application's converter action makes the moved Quillan start the moved converter.
#   moved-install.sh <build folder> <menu application stand-in> <display file>
# Runs on a private session bus (dbus-run-session), which the moved Quillan offers its service on.
set -euo pipefail
. "$(dirname "$0")/launch-wait.sh"
build=$1
menu=$2
display=:$(cat "$3")
scratch=$(readlink -f "$(mktemp -d "${TMPDIR:-/tmp}/quillan-moved-XXXXXX")")
started=()
cleanup() {
  for pid in "${started[@]}"; do
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
status=0
fail() {
  echo "$*" >&2
  status=1
}

# The prefix the package is made for, there as on a live system with another program's file type and desktop
# entry: the install must write nothing there (no type or entry cache), only under DESTDIR.
prefix=$scratch/final/usr
mkdir -p "$prefix/share/mime/packages" "$prefix/share/applications"
cat >"$prefix/share/mime/packages/other.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-lesson"><comment>Other lesson</comment><glob pattern="*.olsn"/></mime-type>
</mime-info>
XML
cat >"$prefix/share/applications/other.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Other
Exec=other %F
MimeType=application/x-other-lesson;
ENTRY
# Every entry of the prefix with its kind, size, mode and time of change, and every file's digest.
prefix_state() {
  (cd "$scratch/final" && find . -printf '%p %y %s %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}
before=$(prefix_state)
if ! DESTDIR=$scratch/stage cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  exit 1
fi
after=$(prefix_state)
[ "$after" = "$before" ] || fail "the install wrote into its prefix, not under DESTDIR: $(diff <(echo "$before") <(echo "$after"))"
outside=$(grep -F "$prefix" "$scratch/install.log" | grep -vF "$scratch/stage$prefix" || true)
[ -z "$outside" ] || fail "the install's output names the prefix outside DESTDIR: $outside"
[ -d "$scratch/stage$prefix/bin" ] || { echo "nothing was staged under DESTDIR" >&2; exit 1; }
moved=$scratch/moved/quillan
mkdir -p "$scratch/moved"
mv "$scratch/stage$prefix" "$moved"
rm -rf "$scratch/stage"

# Every link is relative and leads to a file inside the moved tree.
links=0
while IFS= read -r -d '' link; do
  links=$((links + 1))
  leads_to=$(readlink "$link")
  [[ $leads_to != /* ]] || fail "${link#"$moved"/} is an absolute link to $leads_to"
  resolved=$(readlink -f "$link" || true)
  [[ -e $resolved && $resolved == "$moved"/* ]] || fail "${link#"$moved"/} leads out of the tree, to '$resolved'"
done < <(find "$moved" -type l -print0)
[ "$links" -ge 3 ] || fail "only $links links installed (bin/Quillan, bin/Varnel, lib/quillan/Varnel expected)"
[ "$status" = 0 ] || exit 1

quillan_exe=$moved/lib/quillan/Quillan
varnel_exe=$moved/lib/quillan/varnel/Varnel

# The X window of a process with the title, once it is mapped; empty after 30 s.
window_of() {
  local pid=$1 title=$2 id
  for _ in $(seq 300); do
    for id in $(xwininfo -display "$display" -root -tree | grep -F "\"$title\":" | awk '{ print $1 }'); do
      if xprop -display "$display" -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$"; then
        echo "$id"
        return
      fi
    done
    sleep 0.1
  done
}

# Runs a program of the moved tree with a scratch home on the fixture's X server; its process id in
# $pid, its output in <home>/log.
start() {
  local home=$1
  shift
  mkdir -p "$home"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home QT_FORCE_STDERR_LOGGING=1 DISPLAY=$display QT_QPA_PLATFORM=xcb \
    "$@" >"$home/log" 2>&1 &
  pid=$!
  started+=("$pid")
}

# The converter's first window is its privacy statement, titled from its own resources.
varnel_title=$(sed -n 's/^"STR_LINK_PRIVACY_STATEMENT" = "\(.*\)";$/\1/p' "$moved/lib/quillan/varnel/resources/Localizable.strings")
[ -n "$varnel_title" ] || { echo "the converter's resources have no privacy statement title" >&2; exit 1; }

# 1. The converter from the moved bin/.
start "$scratch/varnel-home" "$moved/bin/Varnel"
varnel=$pid
if [ -z "$(window_of "$varnel" "$varnel_title")" ]; then
  fail "the converter started from bin/ shows no \"$varnel_title\" window:"
  cat "$scratch/varnel-home/log" >&2
fi
[ "$(readlink "/proc/$varnel/exe" || true)" = "$varnel_exe" ] || fail "bin/Varnel did not run the moved converter"
kill "$varnel" 2>/dev/null || true
wait "$varnel" 2>/dev/null || true

# 2. Quillan from the moved bin/, with its tuning file read from its resources.
home=$scratch/quillan-home
start "$home" "$moved/bin/Quillan"
quillan=$pid
wait_for_launch "$quillan" "$home/log" || exit 1
[ "$(readlink "/proc/$quillan/exe" || true)" = "$quillan_exe" ] || fail "bin/Quillan did not run the moved Quillan"
grep -q "ThresholdDragLength : 20.000000" "$home/log" || fail "Quillan did not read its tuning file"

# 3. The menu's converter action: Quillan starts the converter beside it.
reply=$(printf 'call zamv4.quillan zam_sendAction openDZVConverter:\nquit\n' | "$menu" 2>&1 || true)
grep -q "reply zam_sendAction true" <<<"$reply" || fail "the converter action was not taken: $reply"
converter=
for _ in $(seq 300); do
  for exe in /proc/[0-9]*/exe; do
    proc=${exe%/exe}
    if [ "$(readlink "$exe" 2>/dev/null || true)" = "$varnel_exe" ]; then
      converter=${proc#/proc/}
      break 2
    fi
  done
  sleep 0.1
done
if [ -z "$converter" ]; then
  fail "Quillan did not start the moved converter:"
  cat "$home/log" >&2
else
  started+=("$converter")
  tr '\0' ' ' <"/proc/$converter/cmdline" | grep -q "BootFromZAMViaMenu" || fail "the converter was not started as from the menu"
  [ -n "$(window_of "$converter" "$varnel_title")" ] || fail "the converter started by Quillan shows no \"$varnel_title\" window"
fi
exit $status
