#!/usr/bin/env bash
# Cross-builds the thermometer and its tests for 64-bit Windows (mingw-w64,
# statically linked) and runs the tests under Wine, in a Wine prefix of the
# build's own.
#
#   scripts/test-windows.sh [BUILD_DIR] [-DVAR=VALUE...] [-- CTEST_ARGS...]
#       Configures (with the -D settings given, such as -DTHERMO_WERROR=ON),
#       builds and runs ctest. BUILD_DIR defaults to build-win.
#   scripts/test-windows.sh --prefix PREFIX
#       Only makes the Wine prefix ready (CTest's wine_prefix fixture runs this).
#
# Runs as any user, root included, with no input: the prefix is created
# without the Mono and Gecko installers, with Wine's debug output off, and
# sealed: no COM or LPT name reaches a device (Wine would otherwise map
# COM1, or the first name left free, to /dev/ttyS0, the machine's console).
# See tests/wine/seal.sh; every test runs through tests/wine/sealed-wine.sh,
# which checks the seal before and after it.
#
# No display is needed for the tests that exist today. Tests of the Windows
# window need one: when DISPLAY is unset and the sources have the Windows
# widget set (ui/win32), the script starts an Xvfb of its own and stops it at
# the end. THERMO_XVFB=1 forces that, THERMO_XVFB=0 never starts one; or run
# the whole script under xvfb-run:  xvfb-run -a scripts/test-windows.sh
#
# Installs nothing; the Debian packages it needs are cmake, make,
# g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64, mingw-w64-x86-64-dev,
# googletest, wine64 (and xvfb for window tests).
set -euo pipefail

WINE=${THERMO_WINE:-/usr/lib/wine/wine64}
WINESERVER=${THERMO_WINESERVER:-/usr/lib/wine/wineserver}

die() { echo "test-windows: $*" >&2; exit 1; }

wine_env() {
    export WINEPREFIX=$1
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
}

# The seal against the machine's ports (COM1..COM256, LPT1..LPT256): how it
# is made and checked.
source "$(dirname "${BASH_SOURCE[0]}")/../tests/wine/seal.sh"

prepare_prefix() {
    local prefix=$1 why
    [[ -x $WINE ]] || die "no Wine at $WINE (Debian package wine64)"
    mkdir -p "$prefix"
    prefix=$(cd "$prefix" && pwd)
    wine_env "$prefix"

    # One preparation at a time, should two test runs share a build.
    exec 9>"$prefix.lock"
    flock 9
    if [[ ! -f $prefix/.thermo-ready ]]; then
        # Creating a prefix is a Wine session in a prefix not sealed yet: its
        # mount manager links COM1 to /dev/ttyS0 before the seal goes on.
        # Nothing in that session opens a port.
        echo "test-windows: creating the Wine prefix $prefix"
        "$WINE" wineboot -i >/dev/null 2>&1 || die "wineboot failed in $prefix"
        "$WINESERVER" -w
        touch "$prefix/.thermo-ready"
    fi
    # New or not, a prefix that is not sealed (one made before the seal
    # covered every name, or changed since) is sealed before anything runs.
    if why=$(thermo_seal_broken "$prefix"); then
        echo "test-windows: sealing the ports of $prefix ($why)"
        thermo_seal_prefix "$prefix" >/dev/null 2>&1
    fi
    if why=$(thermo_seal_broken "$prefix"); then
        die "$why; refusing to run tests"
    fi
    exec 9>&-
}

# An X server for window tests, when there is none.
xvfb_pid=
stop_xvfb() {
    [[ -n $xvfb_pid ]] || return 0
    # The Wine session goes first, before its X server does.
    "$WINESERVER" -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
}
start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap stop_xvfb EXIT
    local display
    read -r -t 20 display <"$fifo" || die "Xvfb did not start"
    rm -f "$fifo"
    export DISPLAY=:$display
    echo "test-windows: Xvfb on $DISPLAY"
}

want_xvfb() {
    case ${THERMO_XVFB:-auto} in
    0) return 1 ;;
    1) return 0 ;;
    esac
    [[ -z ${DISPLAY:-} && -f $1/ui/win32/CMakeLists.txt ]] && command -v Xvfb >/dev/null
}

main() {
    local source build
    source=$(cd "$(dirname "$0")/.." && pwd)
    build=$source/build-win
    if [[ $# -gt 0 && $1 != -- && $1 != -D* ]]; then
        build=$1
        shift
    fi
    local settings=()
    while [[ ${1:-} == -D* ]]; do
        settings+=("$1")
        shift
    done
    [[ $build == /* ]] || build=$PWD/$build
    if [[ ${1:-} == -- ]]; then
        shift
    fi

    local jobs
    jobs=$(nproc)
    local ui=OFF
    if [[ -f $source/ui/CMakeLists.txt ]]; then
        ui=ON
    fi

    cmake -S "$source" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
        -DTHERMO_BUILD_UI=$ui -DTHERMO_BUILD_TESTS=ON "${settings[@]}"
    cmake --build "$build" -j"$jobs"

    prepare_prefix "$build/wineprefix"
    if want_xvfb "$source"; then
        start_xvfb
    fi

    # ctest prints its summary last; its status is the script's.
    ctest --test-dir "$build" -j"$jobs" --output-on-failure "$@"
}

if [[ ${1:-} == --prefix ]]; then
    [[ $# -eq 2 ]] || die "usage: $0 --prefix PREFIX"
    prepare_prefix "$2"
else
    main "$@"
fi
