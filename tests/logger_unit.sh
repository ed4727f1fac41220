#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# systemd-analyze verify on the logger's service unit, as an instance for a
# port, without a running systemd: in a folder laid out as the system the
# unit is installed on, with this system's own units (the targets it names)
# and the program where its ExecStart points. Any word of systemd-analyze's
# (a key it does not know, a line it ignores) fails the check as its exit
# status does. The man page is checked with the packages, so not here.
# With the demo probe and the options file, its command line is also run as
# systemd would run it for the simulated COM1 (the options file's words,
# then two periods of a second), into folders of the check's own.
#   tests/logger_unit.sh UNIT PROGRAM [DEMO CONF]
#                                       UNIT ds162x-logger@.service as
#                                       installed, PROGRAM the probe to
#                                       put where it points
#   tests/logger_unit.sh --root ROOT    ROOT an unpacked package: its unit
#                                       and programs as they are
set -euo pipefail

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/usr/lib/systemd"
cp -r /usr/lib/systemd/system "$root/usr/lib/systemd/"
if [[ $1 == --root ]]; then
    cp -r "$2/." "$root/"
else
    unit=$1 program=$2
    cp "$unit" "$root/usr/lib/systemd/system/"
    exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
    [[ $exec_start == /* ]] || { echo "logger_unit: $unit has no ExecStart with an absolute path" >&2; exit 1; }
    mkdir -p "$root${exec_start%/*}"
    cp "$program" "$root$exec_start"
fi

status=0
said=$(systemd-analyze verify --man=no --root="$root" ds162x-logger@ttyUSB0.service 2>&1) || status=$?
if ((status)) || [[ -n $said ]]; then
    echo "$said" >&2
    echo "logger_unit: systemd-analyze verify refuses ds162x-logger@ttyUSB0.service (status $status)" >&2
    exit 1
fi
echo "logger_unit: systemd-analyze verify accepts ds162x-logger@ttyUSB0.service"

[[ $1 != --root && $# -eq 4 ]] || exit 0
demo=$3 conf=$4
# The options file is the environment file's subset of the shell's syntax.
DS162X_OPTIONS=
DS162X_MQTT=
source "$conf"
words=$(sed -n 's/^ExecStart=[^ ]* //p' "$unit")
words=${words//%L/$root/var/log}
words=${words//%t/$root/run}
words=${words//%i/COM1}
words=${words//%I/--interval 1 --count 2 COM1}
words=${words//\$DS162X_OPTIONS/$DS162X_OPTIONS}
words=${words//\$DS162X_MQTT/$DS162X_MQTT}
mkdir -p "$root/var/log/ds162x-logger" "$root/run/ds162x-logger/COM1"
read -ra args <<<"$words"
"$demo" "${args[@]}" 2>"$root/stderr" || { cat "$root/stderr" >&2; echo "logger_unit: the unit's command line fails: $words" >&2; exit 1; }
rows=$(wc -l <"$root/var/log/ds162x-logger/COM1.csv")
((rows == 1 + 2 * 8)) || { echo "logger_unit: $rows lines in the unit's CSV, not a header and 2 periods of 8 rows" >&2; exit 1; }
grep -q '^ds162x_temperature_celsius{' "$root/run/ds162x-logger/COM1/ds162x.prom" ||
    { echo "logger_unit: no temperature in the unit's Prometheus file" >&2; exit 1; }
echo "logger_unit: the unit's command line logs: $words"
