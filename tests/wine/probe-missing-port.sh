#!/usr/bin/env bash
# Runs the real probe under Wine on a COM name that leads to no device in
# the prefix of WINEPREFIX, and checks that it fails to open the port with
# the system's reason and exit status 2. Runs it through sealed-wine.sh,
# which refuses to start it unless the prefix is sealed and fails when the
# seal is broken after it.
#
#   probe-missing-port.sh WINE ds162x-probe.exe COMn
set -euo pipefail
wine=${1:?usage: $0 WINE PROBE.exe COMn}
probe=${2:?usage: $0 WINE PROBE.exe COMn}
port=${3:?usage: $0 WINE PROBE.exe COMn}
[[ -n ${WINEPREFIX:-} ]] || { echo "probe-missing-port: WINEPREFIX is not set" >&2; exit 1; }

status=0
err=$("$(dirname "$0")/sealed-wine.sh" "$wine" "$probe" "$port" 2>&1 >/dev/null) || status=$?

echo "exit status $status: $err"
[[ $status -eq 2 ]] || { echo "expected exit status 2" >&2; exit 1; }
# The seal's read-only directory stands in for the name (sealed-wine.sh runs
# nothing in a prefix without it), and Wine refuses to open a directory as a
# port: access denied, which a COM port says when another program has it.
expected="ds162x-probe: cannot open $port: in use by another program [Access denied"
[[ $err == *"$expected"*"]"* ]] || { echo "expected: $expected<the system's reason>]" >&2; exit 1; }
[[ $err != *"not a port name"* ]] || { echo "the name was refused" >&2; exit 1; }
