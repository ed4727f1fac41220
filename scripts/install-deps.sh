#!/usr/bin/env bash
# Installs the Debian packages that a build needs and that are missing.
#   scripts/install-deps.sh demo   what the program and its demo need
#   scripts/install-deps.sh test   all of that, plus the tests (native, Windows, Wine)
set -euo pipefail

what=${1:-test}

packages=(cmake make g++ pkg-config libcli11-dev qt6-base-dev qt6-qpa-plugins qt6-wayland libxcb1-dev fonts-dejavu-core librsvg2-bin libmosquitto-dev libftdi1-dev)
if [[ $what == test ]]; then
  packages+=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine64 xvfb xauth x11-utils xdotool openbox trayer dbus-daemon locales sigrok-cli python3 strace
    weston xwayland
    systemd udev
    dpkg-dev lintian desktop-file-utils appstream file unzip imagemagick rpm rpm2cpio cpio rpmlint
    mosquitto mosquitto-clients prometheus openssl
  )
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Missing packages and no sudo: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
