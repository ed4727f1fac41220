#!/usr/bin/env bash
# Runs one Wine command in the sealed test prefix named by WINEPREFIX (see
# seal.sh): refuses to start it unless the prefix is sealed, and fails when
# the seal is broken after it has run. CTest starts every Windows test this
# way (the toolchain's emulator).
#
#   sealed-wine.sh WINE [ARGS...]
#
# Exits with the command's status, or 125 when the seal is broken.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/seal.sh"

[[ $# -ge 1 ]] || { echo "usage: $0 WINE [ARGS...]" >&2; exit 2; }
if [[ -z ${WINEPREFIX:-} || ! -d $WINEPREFIX ]]; then
    echo "sealed-wine: WINEPREFIX is not a prepared prefix (scripts/test-windows.sh --prefix); refusing to run Wine" >&2
    exit 125
fi

if why=$(thermo_seal_broken "$WINEPREFIX"); then
    echo "sealed-wine: $why; refusing to run Wine" >&2
    exit 125
fi

"$@"
status=$?

if why=$(thermo_seal_broken "$WINEPREFIX"); then
    echo "sealed-wine: after ${2:-$1}: $why" >&2
    exit 125
fi
exit "$status"
