#!/usr/bin/env bash
# Installs the Debian packages listed in debian-packages.txt that are missing, and the locales
# that the locale tests use. Safe to run again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo_cmd=""
if [ "$(id -u)" != 0 ]; then sudo_cmd="sudo"; fi

mapfile -t wanted < <(grep -v '^\s*#' "$here/debian-packages.txt" | grep -v '^\s*$')
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -q
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

# de_DE.UTF-8 writes decimal numbers with a comma, and tr_TR.UTF-8 changes the case of "i" and "I":
# the locale tests switch to them, and the whole suite must pass with either in the caller's environment.
generate=false
for name in de_DE tr_TR; do
  if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8$"; then
    if [ -f /etc/locale.gen ]; then
      $sudo_cmd sed -i "s/^# *${name}.UTF-8 UTF-8/${name}.UTF-8 UTF-8/" /etc/locale.gen
      grep -q "^${name}.UTF-8 UTF-8" /etc/locale.gen || echo "${name}.UTF-8 UTF-8" | $sudo_cmd tee -a /etc/locale.gen >/dev/null
    fi
    generate=true
  fi
done
if [ "$generate" = true ]; then $sudo_cmd locale-gen; fi
