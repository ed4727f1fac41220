#!/usr/bin/env bash
# Cross-builds the thermometer and its tests for 64-bit Windows (mingw-w64,
# statically linked) and runs the tests under Wine, in a Wine prefix of the
# build's own.
#
#   scripts/test-windows.sh [BUILD_DIR] [-- CTEST_ARGS...]
#       Configures, builds and runs ctest. BUILD_DIR defaults to build-win.
#   scripts/test-windows.sh --prefix PREFIX
#       Only makes the Wine prefix ready (CTest's wine_prefix fixture runs this).
#
# Runs as any user, root included, with no input: the prefix is created
# without the Mono and Gecko installers, with Wine's debug output off, and
# with every COM name (COM1..COM256) mapped to no device, so that nothing run
# in it can reach a real serial port (Wine would otherwise map COM1, or the
# first free COM name, to /dev/ttyS0).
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

# Fails when COMn of the prefix resolves to anything that exists. Looks at the
# prefix's device links only; no device is opened.
check_ports() {
    local prefix=$1 link
    for link in "$prefix"/dosdevices/com*; do
        [[ $link == */com256 && -d $link && ! -L $link ]] && continue  # the guard, below
        if [[ -e $link || -L $link ]]; then
            die "${link##*/} in $prefix reaches $(readlink "$link"); refusing to run tests"
        fi
    done
}

# Wine's mount manager maps each /dev/ttyS*, ttyUSB*, ttyACM* it finds to the
# next COM name not listed under HKLM\Software\Wine\Ports, at every session
# start, and makes a Windows device (a dead one, for a name listed empty) for
# every name it maps. So the mount manager is switched off in the prefix: no
# COM name leads anywhere, not even to a dead device, and opening one fails
# as on a machine without it. Should it run all the same, the Ports list
# maps COM1..COM255 to nothing, and com256 (which that list cannot name) is a
# directory that its link cannot replace. Links made before are removed.
unmap_ports() {
    local prefix=$1 reg=$1/thermo-ports.reg
    printf 'REGEDIT4\r\n\r\n' >"$reg"
    printf '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\MountMgr]\r\n' >>"$reg"
    printf '"Start"=dword:00000004\r\n\r\n' >>"$reg"
    printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n' >>"$reg"
    printf '"COM%d"=""\r\n' $(seq 1 255) >>"$reg"
    "$WINE" regedit /S "Z:${reg//\//\\}"
    "$WINESERVER" -w
    find "$prefix/dosdevices" -maxdepth 1 -name "com*" -type l -delete
    mkdir -p "$prefix/dosdevices/com256"
    echo "keeps Wine from mapping a serial device to COM256" >"$prefix/dosdevices/com256/README"
    "$WINE" cmd /c exit
    "$WINESERVER" -w
}

prepare_prefix() {
    local prefix=$1
    [[ -x $WINE ]] || die "no Wine at $WINE (Debian package wine64)"
    mkdir -p "$prefix"
    prefix=$(cd "$prefix" && pwd)
    wine_env "$prefix"

    # One preparation at a time, should two test runs share a build.
    exec 9>"$prefix.lock"
    flock 9
    if [[ ! -f $prefix/.thermo-sealed ]]; then
        echo "test-windows: creating the Wine prefix $prefix"
        "$WINE" wineboot -i >/dev/null 2>&1 || die "wineboot failed in $prefix"
        "$WINESERVER" -w
        unmap_ports "$prefix" >/dev/null 2>&1
        touch "$prefix/.thermo-sealed"
    fi
    check_ports "$prefix"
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
    if [[ $# -gt 0 && $1 != -- ]]; then
        build=$1
        shift
    fi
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
        -DTHERMO_BUILD_UI=$ui -DTHERMO_BUILD_TESTS=ON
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
