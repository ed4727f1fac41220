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

source scripts/installed-files.sh
missing=0
for f in "${thermo_installed_files[@]}"; do
    if [[ ! -e $home/.local/$f ]]; then
        echo "check-install: ~/.local/$f was not installed" >&2
        missing=$((missing + 1))
    fi
done
for f in "${thermo_installed_config[@]}"; do
    if [[ ! -e $home/.local/etc/$f ]]; then
        echo "check-install: ~/.local/etc/$f was not installed" >&2
        missing=$((missing + 1))
    fi
done
((missing == 0)) || exit 1
echo "check-install: the README's build and install work"
