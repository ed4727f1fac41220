#!/usr/bin/env bash
# The status icon on a private Xvfb server (only ever the demo and the test
# program, both on the simulated adapter):
#  1. the Qt tests with no tray and no window manager: nothing changes;
#  2. the Qt tests beside an X11 system tray (trayer) under openbox;
#  3. the demo, started before the tray: no icon until trayer runs, then its
#     icon docks in trayer's panel; the mouse rests on it (the tooltip shows
#     the reading) for a screenshot, ui_qt_tray.png in the working directory;
#     then a right click on the icon and Quit from its menu end the demo
#     with status 0, as the close box does.
#
#   tests/ui_qt_tray.sh path/to/ui_qt_tray_test path/to/ds162x-thermometer-demo
#
# Exit status 77 (skipped) when a tool is missing; in CI (CI=true) a missing
# tool is a failure.
set -u

tests=${1:?usage: $0 TESTS DEMO}
demo=${2:?usage: $0 TESTS DEMO}

source "$(dirname "$0")/xsession.sh"
demo_only "$demo"
need_tools Xvfb openbox trayer xprop xwininfo xdotool import dbus-run-session

# A session bus of its own, as on a desktop, with no status-notifier host on
# it: Qt asks there first, then docks in the X11 tray (and no panel of the
# desktop this runs on sees the icon).
if [[ -z ${UI_QT_TRAY_BUS:-} ]]; then
  UI_QT_TRAY_BUS=private exec dbus-run-session -- bash "$0" "$@"
fi

# The tray, when one runs, ends first.
tray_pid=
trap '[[ -n $tray_pid ]] && kill "$tray_pid" 2>/dev/null; cleanup' EXIT

start_xvfb 640x480

echo "--- no tray"
"$tests" --gtest_filter='NoTray.*' || fail "the tests with no tray"

start_openbox

panel() { xwininfo -root -tree 2>/dev/null | awk '/\("panel" "trayer"\)/ {print $1; exit}'; }
start_tray() {
  trayer --edge top --align right --widthtype request --height 24 --transparent false \
    --tint 0x808080 >"$work/trayer.log" 2>&1 &
  tray_pid=$!
  for _ in $(seq 100); do [[ -n $(panel) ]] && return; sleep 0.1; done
  fail "trayer did not start: $(cat "$work/trayer.log")"
}
stop_tray() { kill "$tray_pid"; wait "$tray_pid" 2>/dev/null; tray_pid=; }
docked() {  # the demo's icon window in trayer's panel
  xwininfo -id "$(panel)" -tree 2>/dev/null | awk '/\("ds162x-thermometer" / {print $1; exit}'
}

echo "--- beside trayer"
start_tray
"$tests" --gtest_filter='Tray.*' || fail "the tests beside a tray"
stop_tray

echo "--- the demo, then trayer"
"$demo" >"$work/demo.log" 2>&1 &
demo_pid=$!
pids+=($demo_pid)
wait_window "DS1621/1624" >/dev/null
sleep 1
start_tray
icon=
for _ in $(seq 100); do icon=$(docked); [[ -n $icon ]] && break; sleep 0.1; done
[[ -n $icon ]] || fail "the demo's icon never docked in the tray; demo said: $(cat "$work/demo.log")"

# Where the icon is on the screen, once the panel has grown to hold it and
# moved: two looks a moment apart agree.
settled() {
  local now last=
  for _ in $(seq 50); do
    now=$(geometry "$1")
    [[ -n $now && $now == "$last" ]] && { echo "$now"; return; }
    last=$now
    sleep 0.2
  done
  echo "$last"
}
read -r x y w h < <(settled "$icon")
(( w >= 16 && h >= 16 )) || fail "the icon is ${w}x${h}"
echo "icon ${w}x${h}+${x}+${y}"

# The tooltip shows once the pointer rests; two ticks give a reading.
xdotool mousemove $((x + w / 2)) $((y + h / 2))
sleep 3
xdotool mousemove $((x + w / 2 + 1)) $((y + h / 2))
sleep 1.5
import -window root ui_qt_tray.png || fail "no screenshot"

# Right click: the menu (the demo's one new window that is no tooltip); a
# click on its one item, Quit.
shown() { xdotool search --onlyvisible --pid "$demo_pid" 2>/dev/null | sort; }
popup_menu() {
  local w
  for w in $(comm -13 <(echo "$before") <(shown)); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP || { echo "$w"; return; }
  done
}
before=$(shown)
read -r x y w h < <(settled "$icon")
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
menu=
for _ in $(seq 50); do
  menu=$(popup_menu)
  [[ -n $menu ]] && break
  sleep 0.1
done
[[ -n $menu ]] || fail "no menu on a right click"
read -r mx my mw mh < <(geometry "$menu")
xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) sleep 0.3 click 1
for _ in $(seq 50); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo_pid" 2>/dev/null && fail "the demo still runs after Quit"
wait "$demo_pid"
status=$?
(( status == 0 )) || fail "the demo ended with status $status: $(cat "$work/demo.log")"
echo "PASS"
