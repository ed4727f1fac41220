#!/usr/bin/env bash
# Runs the real probe under Wine on a COM name that leads to no device in
# the prefix of WINEPREFIX, and checks that it fails to open the port with
# the system's reason and exit status 2. Refuses to run when the name leads
# anywhere, before or after (the prefix must hide it: no link, at most the
# seal's empty directory).
#
#   probe-missing-port.sh WINE ds162x-probe.exe COMn
set -euo pipefail
wine=${1:?usage: $0 WINE PROBE.exe COMn}
probe=${2:?usage: $0 WINE PROBE.exe COMn}
port=${3:?usage: $0 WINE PROBE.exe COMn}
[[ -n ${WINEPREFIX:-} ]] || { echo "probe-missing-port: WINEPREFIX is not set" >&2; exit 1; }
link=$WINEPREFIX/dosdevices/${port,,}

# Nothing there, or the seal's empty directory in its place.
leads_nowhere() {
    if [[ -L $link ]] || { [[ -e $link ]] && ! [[ -d $link && -z $(ls -A "$link") ]]; }; then
        echo "probe-missing-port: $port leads to $(readlink "$link") in $WINEPREFIX; not running" >&2
        exit 1
    fi
}

leads_nowhere
status=0
err=$("$wine" "$probe" "$port" 2>&1 >/dev/null) || status=$?
leads_nowhere

echo "exit status $status: $err"
[[ $status -eq 2 ]] || { echo "expected exit status 2" >&2; exit 1; }
# What Windows says of a missing port depends on what stands in the name's
# place: nothing (file not found) or, in a sealed prefix, the seal's
# directory (access denied, which Windows also gives for a port in use).
# Either way the line carries our reading of it and the system's words.
expected="ds162x-probe: cannot open $port: "
[[ $err == "$expected"*" ["*"]"* ]] || { echo "expected: $expected<why> [<the system's reason>]" >&2; exit 1; }
[[ $err != *"not a port name"* ]] || { echo "the name was refused" >&2; exit 1; }
