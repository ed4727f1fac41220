#!/usr/bin/env bash
# Runs the demo (the program on the simulated adapter, never the real one) on
# a private Xvfb server and watches its window from outside, as a taskbar
# would: _NET_WM_ICON_NAME follows the display, _NET_WM_NAME stays
# "DS1621/1624". With xdotool it also changes the address from the keyboard,
# and reads the icon name while the window is unmapped.
#
#   tests/ui_demo_xprop.sh path/to/ds162x-thermometer-demo
#
# Exit status 77 (skipped) when Xvfb, xprop or xwininfo is missing; in CI
# (CI=true) a missing tool is a failure.
set -u

demo=${1:?usage: $0 DEMO}
source "$(dirname "$0")/xsession.sh"
demo_only "$demo"
need_tools Xvfb xprop xwininfo

start_xvfb 800x600

"$demo" >"$work/demo.log" 2>&1 &
pids+=($!)

window=$(wait_window "DS1621/1624") ||
  fail "no window called DS1621/1624 appeared; demo said: $(cat "$work/demo.log")"

prop() {  # the UTF-8 value of a property, without quotes
  xprop -id "$window" "$1" 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'
}
reading='^-?[0-9]+\.[0-9]{3}°C$'
placeholder='---.---°C'

check_caption() {
  local name
  name=$(prop _NET_WM_NAME)
  [[ $name == "DS1621/1624" ]] || fail "_NET_WM_NAME is '$name'"
}

# Waits up to $2 tenths of a second for the icon name to match $1.
wait_icon_name() {
  local pattern=$1 tenths=$2 name=
  for _ in $(seq "$tenths"); do
    name=$(prop _NET_WM_ICON_NAME)
    check_caption
    [[ $name =~ $pattern ]] && { echo "$name"; return 0; }
    sleep 0.1
  done
  fail "icon name '$name' never matched $pattern"
}

# A dialog frame: no minimise or maximise box, not resizable, yet a window
# manager may minimise it (from the taskbar) and close it.
read -r _ flags functions decorations _ < <(xprop -id "$window" _MOTIF_WM_HINTS | tr -d ',' | sed 's/.*= //' | sed 's/^/x /')
(( flags & 3 )) || fail "no Motif functions and decorations: $flags"
(( functions & 8 )) || fail "the window manager may not minimise the window: functions $functions"
(( functions & 32 )) || fail "the window manager may not close the window: functions $functions"
(( !(functions & (2 | 16)) )) || fail "the window may be resized or maximised: functions $functions"
(( !(decorations & (4 | 32 | 64)) )) || fail "a resize handle or min/max box: decorations $decorations"

# At start-up the title is the program's name; two ticks later a reading.
first=$(prop _NET_WM_ICON_NAME)
[[ $first == "DS1621/1624" || $first =~ $reading ]] || fail "icon name at start-up is '$first'"
shown=$(wait_icon_name "$reading" 50)
echo "first reading: $shown"

if ! command -v xdotool >/dev/null; then
  echo "xdotool not installed: the keyboard part is left out"
  exit 0
fi

xdotool windowfocus --sync "$window" 2>/dev/null || fail "cannot focus the window"
sleep 0.3

# Tab to the address list, End: ADDR7, where no chip answers. The placeholder
# shows at once and stays.
xdotool key --window "$window" Tab End
wait_icon_name "^---\.---°C$" 20 >/dev/null
sleep 2.5
[[ $(prop _NET_WM_ICON_NAME) == "$placeholder" ]] || fail "ADDR7 has no chip, yet '$(prop _NET_WM_ICON_NAME)'"

# Home: ADDR0 again, and the window out of sight (unmapped, as a window
# manager does with a minimised one). The reading still reaches the server.
# (The placeholder stays a whole period at least: a second to see it.)
xdotool key --window "$window" Home
wait_icon_name "^---\.---°C$" 10 >/dev/null
xdotool windowunmap "$window"
shown=$(wait_icon_name "$reading" 40)
echo "reading while unmapped: $shown"
check_caption
echo "PASS"
