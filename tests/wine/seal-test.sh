#!/usr/bin/env bash
# The seal of the Wine test prefix (seal.sh), as a CTest test.
#
#   seal-test.sh                  the check and the re-seal on fake prefixes
#                                 (a temporary directory; no Wine, no device
#                                 opened: links are made, never followed)
#   seal-test.sh --prefix PREFIX  PREFIX is sealed (run after the tests)
set -euo pipefail
source "$(dirname "$0")/seal.sh"

if [[ ${1:-} == --prefix ]]; then
    if why=$(thermo_seal_broken "${2:?usage: $0 --prefix PREFIX}"); then
        echo "not sealed: $why" >&2
        exit 1
    fi
    echo "sealed: $2"
    exit 0
fi

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0

# A prefix as Wine and the seal leave it: drive links, a directory for every
# port name, and the settings in Wine's registry file format.
make_sealed() {
    local p=$1 name
    mkdir -p "$p/dosdevices"
    ln -s ../drive_c "$p/dosdevices/c:"
    ln -s / "$p/dosdevices/z:"
    (cd "$p/dosdevices" && mkdir -m 555 $(thermo_port_names))
    {
        printf 'WINE REGISTRY Version 2\n\n[Software\\\\Wine] 1700000000\n"Version"="8.0"\n\n'
        printf '[Software\\\\Wine\\\\Ports] 1700000000\n#time=1da0000000000\n'
        for name in $(thermo_port_names); do
            printf '"%s"=""\n' "${name^^}"
        done
        printf '\n[Software\\\\Wine\\\\X11 Driver] 1700000000\n"Managed"="N"\n'
        printf '\n[System\\\\CurrentControlSet\\\\Services\\\\MountMgr] 1700000000\n"Start"=dword:00000004\n'
    } >"$p/system.reg"
}

expect() {  # expect sealed|broken WHAT PREFIX
    local want=$1 what=$2 got=sealed
    thermo_seal_broken "$3" >/dev/null && got=broken
    if [[ $got != "$want" ]]; then
        echo "FAIL: $what: $got, expected $want" >&2
        failures=$((failures + 1))
    fi
}

# Each way a name may reach a device, one per fake prefix. /dev/null stands
# for a device: a character device, like a serial port.
declare -A breaks=(
    ["COM5 linked to a device"]='rmdir "$d/com5"; ln -s /dev/null "$d/com5"'
    ["COM5 linked to a device not plugged in yet"]='rmdir "$d/com5"; ln -s /dev/ttyUSB9-none "$d/com5"'
    ["COM256 linked, its directory gone"]='rmdir "$d/com256"; ln -s /dev/null "$d/com256"'
    ["LPT1 a file"]='rmdir "$d/lpt1"; : >"$d/lpt1"'
    ["LPT256 missing"]='rmdir "$d/lpt256"'
    ["COM300, a name Wine does not make"]='ln -s /dev/null "$d/com300"'
    ["AUX reaching a device"]='ln -s /dev/null "$d/aux"'
    ["COM7 in capitals"]='ln -s /dev/null "$d/COM7"'
    ["COM77 set to a device"]='sed -i "s|^\"COM77\"=\"\"|\"COM77\"=\"/dev/ttyS0\"|" "$p/system.reg"'
    ["LPT9 not set"]='sed -i "/^\"LPT9\"=/d" "$p/system.reg"'
    ["mount manager on"]='sed -i "s|^\"Start\"=dword:00000004|\"Start\"=dword:00000002|" "$p/system.reg"'
    ["no settings at all"]='sed -i "/^\[Software\\\\\\\\Wine\\\\\\\\Ports\]/,/^$/d" "$p/system.reg"'
)

p=$work/sealed
make_sealed "$p"
expect sealed "a sealed prefix" "$p"

n=0
for what in "${!breaks[@]}"; do
    p=$work/broken$((n++))
    d=$p/dosdevices
    make_sealed "$p"
    eval "${breaks[$what]}"
    expect broken "$what" "$p"
done

# Re-sealing a prefix whose settings are whole touches only its links, so
# it needs no Wine (WINE fails if it is called).
p=$work/reseal
d=$p/dosdevices
make_sealed "$p"
rmdir "$d/com5" "$d/lpt2"
ln -s /dev/null "$d/com5"
ln -s /dev/null "$d/aux"
WINE=false WINESERVER=false thermo_seal_prefix "$p"
expect sealed "a re-sealed prefix" "$p"
[[ -L $d/c: && -L $d/z: ]] || { echo "FAIL: re-sealing removed the drive links" >&2; failures=$((failures + 1)); }

if ((failures)); then
    exit 1
fi
echo "seal checks: all passed"
