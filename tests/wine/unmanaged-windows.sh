#!/usr/bin/env bash
# Tells Wine, in the prefix of WINEPREFIX, that the windows of one program
# are not managed by a window manager: under Xvfb there is none, and Wine
# would wait for one each time a window is hidden or destroyed.
#
#   unmanaged-windows.sh WINE PROGRAM.exe
set -euo pipefail
wine=${1:?usage: $0 WINE PROGRAM.exe}
program=${2:?usage: $0 WINE PROGRAM.exe}
[[ -n ${WINEPREFIX:-} ]] || { echo "unmanaged-windows: WINEPREFIX is not set" >&2; exit 1; }
"$(dirname "$0")/sealed-wine.sh" "$wine" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null
