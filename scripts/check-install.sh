#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's "Build and run on real hardware" commands as printed, and
# its install into ~/.local with HOME set to a temporary folder, then checks
# what got installed. Two printed lines are left out: starting the program
# (it would open COM1, a real serial port) and the install into /usr/local.
set -euo pipefail
cd "$(dirname "$0")/.."

block=$(awk '/^## Build and run on real hardware/ {on = 1; next} /^## / {on = 0} on && /^    [^ ]/' README.md |
    sed 's/^    //')
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

ran=0
while IFS= read -r line; do
    case $line in
    "scripts/install-deps.sh "* | "cmake "*"--prefix ~/.local"* | "cmake -S "* | "cmake --build "*)
        echo "+ $line"
        HOME=$home bash -euo pipefail -c "$line"
        ran=$((ran + 1)) ;;
    esac
done <<<"$block"
((ran == 4)) || { echo "check-install: the README's block has $ran of the 4 commands looked for" >&2; exit 1; }

missing=0
for f in bin/ds162x-thermometer bin/ds162x-thermometer-demo bin/ds162x-probe \
    share/applications/ds162x-thermometer.desktop \
    share/icons/hicolor/scalable/apps/ds162x-thermometer.svg \
    share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/ds162x-thermometer.png \
    share/metainfo/ds162x-thermometer.metainfo.xml \
    share/man/man1/ds162x-thermometer.1.gz share/man/man1/ds162x-probe.1.gz \
    share/doc/ds162x-thermometer/copyright; do
    if [[ ! -e $home/.local/$f ]]; then
        echo "check-install: ~/.local/$f was not installed" >&2
        missing=$((missing + 1))
    fi
done
((missing == 0)) || exit 1
echo "check-install: the README's build and install work"
