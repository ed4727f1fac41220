#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The udev rule that lets a user who is not root open the FTDI chips of the
# bit-bang back end: what it must say (the USB device, FTDI's ids, uaccess
# and plugdev, a number before the seat's ACLs), then udev's own parser on
# it where udevadm can be run: `udevadm verify` where udev has it (254 and
# up), else `udevadm test` in a private mount namespace (as root) where
# this rule stands in for /etc/udev/rules.d and /run and /dev are empty
# folders of its own, so that nothing of the system's is touched; any word
# of udev's about the file fails the check.
#   tests/udev_rule.sh RULE               RULE the rules file as shipped
#   tests/udev_rule.sh --root ROOT        ROOT an unpacked package
# Exit status 77 when udev's parser cannot be run here (after the checks of
# the text have passed).
set -euo pipefail

name=70-ds162x-ftdi.rules
if [[ $1 == --root ]]; then
    rule=$2/usr/lib/udev/rules.d/$name
    [[ -f $rule ]] || { echo "udev_rule: no /usr/lib/udev/rules.d/$name in $2" >&2; exit 1; }
else
    rule=$1
fi
[[ ${rule##*/} == "$name" ]] || { echo "udev_rule: $rule is not named $name" >&2; exit 1; }

failures=0
fail() { echo "udev_rule: $*" >&2; failures=$((failures + 1)); }
lines=$(grep -vE '^[[:space:]]*(#|$)' "$rule")
[[ $(wc -l <<<"$lines") -eq 1 ]] || fail "$rule: one rule expected, found:"$'\n'"$lines"
for key in 'SUBSYSTEM=="usb"' 'ENV{DEVTYPE}=="usb_device"' 'ATTR{idVendor}=="0403"' \
        'TAG+="uaccess"' 'GROUP="plugdev"' 'MODE="0660"'; do
    grep -qF "$key" <<<"$lines" || fail "$rule: no $key"
done
# The chips with synchronous bit-bang, and no FT-X (0x6015), which is not
# offered it.
products=$(sed -n 's/.*ATTR{idProduct}=="\([^"]*\)".*/\1/p' <<<"$lines" | tr '|' '\n' | sort | tr '\n' ' ')
[[ $products == "6001 6010 6011 6014 " ]] || fail "$rule: idProduct is '$products'"
((failures == 0)) || exit 1

if ! command -v udevadm >/dev/null; then
    echo "udev_rule: the rule's text is fine; udevadm is not installed, so udev's parser was not run"
    exit 77
fi
if udevadm verify --help >/dev/null 2>&1; then
    said=$(udevadm verify --no-summary "$rule" 2>&1) || { echo "$said" >&2; echo "udev_rule: udevadm verify refuses $rule" >&2; exit 1; }
    echo "udev_rule: udevadm verify accepts $rule"
    exit 0
fi
if [[ $(id -u) -ne 0 ]] || ! unshare -m true 2>/dev/null; then
    echo "udev_rule: the rule's text is fine; udevadm test needs root and a mount namespace, so udev's parser was not run"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$rule" "$dir/"
# Any device will do: the rules are all read and parsed before it is.
said=$(unshare -m sh -c 'mount -t tmpfs tmpfs /run && mount -t tmpfs tmpfs /dev &&
    mount --bind "$1" /etc/udev/rules.d &&
    udevadm test --action=add /sys/class/tty/tty' sh "$dir" 2>&1) || true
grep -qxF "Reading rules file: /etc/udev/rules.d/$name" <<<"$said" ||
    { echo "$said" >&2; echo "udev_rule: udevadm test did not read $name" >&2; exit 1; }
complaints=$(grep -F "$name" <<<"$said" | grep -vxF "Reading rules file: /etc/udev/rules.d/$name" || true)
[[ -z $complaints ]] || { echo "$complaints" >&2; echo "udev_rule: udev's parser refuses $rule" >&2; exit 1; }
echo "udev_rule: udev's parser (udevadm test) accepts $rule"
