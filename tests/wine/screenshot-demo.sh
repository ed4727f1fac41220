#!/usr/bin/env bash
# Takes a screenshot of the Windows demo under Wine, on a virtual desktop
# with a taskbar in an Xvfb of its own, after its first readings:
#
#   tests/wine/screenshot-demo.sh BUILD_DIR OUTPUT.png [SECONDS]
#
# Runs only the demo, ds162x-thermometer-demo.exe, on the simulated adapter,
# in the build's Wine prefix (prepared and sealed by scripts/test-windows.sh
# --prefix: no COM or LPT name reaches a device, checked before and after the
# run by sealed-wine.sh). Never the real program.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR OUTPUT.png [SECONDS]}" && pwd)
output=${2:?usage: $0 BUILD_DIR OUTPUT.png [SECONDS]}
wait_s=${3:-5}
source=$(cd "$(dirname "$0")/../.." && pwd)
demo=$build/ui/ds162x-thermometer-demo.exe
[[ -f $demo ]] || { echo "no $demo" >&2; exit 1; }

WINE=${THERMO_WINE:-/usr/lib/wine/wine64}
WINESERVER=${THERMO_WINESERVER:-/usr/lib/wine/wineserver}
bash "$source/scripts/test-windows.sh" --prefix "$build/wineprefix"
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <"$fifo"
rm -f "$fifo"
export DISPLAY=:$display

"$source/tests/wine/sealed-wine.sh" "$WINE" explorer /desktop=shell,640x480 "$demo" &
wine_pid=$!
cleanup() {
    local status=$? run=0
    "$WINESERVER" -k 2>/dev/null || true
    # A seal found broken, before or after the run, fails the screenshot.
    wait "$wine_pid" 2>/dev/null || run=$?
    ((run != 125)) || status=1
    kill "$xvfb" 2>/dev/null || true
    exit "$status"
}
trap cleanup EXIT

sleep "$wait_s"
import -window root "$output"
echo "screenshot: $output"
