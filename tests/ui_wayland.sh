#!/usr/bin/env bash
# Runs the demo (the program on the simulated adapter, never the real one) on
# a real Wayland compositor, Debian's weston on its headless backend, once
# with XWayland and once without, each time in a compositor of its own:
#  1. with XWayland (DISPLAY set, as on a Wayland desktop that offers it):
#     the window comes up on X11, and its X window asks to be kept above
#     (_NET_WM_STATE_ABOVE); it is mapped, and its icon name (the taskbar
#     text) follows the reading; the program has no Wayland window of its
#     own on the compositor;
#  2. without XWayland (no DISPLAY): the window comes up on Wayland, as a
#     top-level window of the program's process on the compositor, whose
#     title stays "DS1621/1624" while the readings come.
#
#   tests/ui_wayland.sh path/to/ds162x-thermometer-demo QT_PLATFORM_PLUGIN_DIR
#
# Exit status 77 (skipped) when weston, Xwayland, xprop, xwininfo or Qt's
# Wayland plugin is missing; in CI (CI=true) a missing tool is a failure.
set -u

demo=${1:?usage: $0 DEMO QT_PLATFORM_PLUGIN_DIR}
plugins=${2:?usage: $0 DEMO QT_PLATFORM_PLUGIN_DIR}
source "$(dirname "$0")/xsession.sh"
demo_only "$demo"
need_tools weston weston-debug Xwayland xprop xwininfo
if [[ ! -e $plugins/libqwayland-generic.so ]]; then
  [[ ${CI:-} == true ]] && fail "Qt's Wayland plugin not installed (scripts/install-deps.sh test)"
  echo "SKIP: no Qt Wayland plugin in $plugins"; exit 77
fi

# A compositor stopped to read the window's request is let go on the way out.
weston_pid=
trap '[[ -n $weston_pid ]] && kill -CONT "$weston_pid" 2>/dev/null; cleanup' EXIT

work=$(mktemp -d)
export HOME=$work
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME

# start_weston DIR [--xwayland]: a weston in DIR (its XDG_RUNTIME_DIR, where
# its socket goes), with the debug protocol that weston-debug reads its scene
# graph through; returns once its socket is there.
start_weston() {
  local dir=$1
  shift
  mkdir -m 700 "$dir"
  export XDG_RUNTIME_DIR=$dir WAYLAND_DISPLAY=wayland-test XDG_SESSION_TYPE=wayland
  weston --backend=headless-backend.so --socket=wayland-test --no-config --idle-time=0 --debug \
    --log="$dir/weston.log" "$@" >/dev/null 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  for _ in $(seq 100); do [[ -S $dir/wayland-test ]] && return; sleep 0.1; done
  fail "weston did not start: $(cat "$dir/weston.log")"
}

# The compositor's top-level windows, one a line, as its scene graph has
# them: "role xdg_toplevel, PID 123, ... top-level window 'DS1621/1624' ...".
scene() { timeout 5 weston-debug scene-graph 2>/dev/null | grep -F "top-level window"; }

stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  weston_pid=
}

echo "--- weston with XWayland"
start_weston "$work/xwayland" --xwayland
# Weston picks a free X display and starts XWayland for its first client.
for _ in $(seq 100); do
  DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$XDG_RUNTIME_DIR/weston.log")
  [[ -n $DISPLAY ]] && break
  sleep 0.1
done
[[ -n $DISPLAY ]] || fail "weston offers no X display: $(cat "$XDG_RUNTIME_DIR/weston.log")"
export DISPLAY
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 100); do wm_runs && break; sleep 0.1; done
wm_runs || fail "no X window manager on XWayland: $(cat "$XDG_RUNTIME_DIR/weston.log")"

# Weston's X window manager writes back only the states it acts on
# (fullscreen, maximised), so what the window asks for is read while its map
# request waits: the compositor is stopped until then.
kill -STOP "$weston_pid"
"$demo" >"$work/demo-xwayland.log" 2>&1 &
demo_pid=$!
pids+=($demo_pid)
window=$(wait_window "DS1621/1624") ||
  fail "no X window called DS1621/1624: not on xcb; demo said: $(cat "$work/demo-xwayland.log")"
state=
for _ in $(seq 50); do
  state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null)
  [[ $state == *_NET_WM_STATE_ABOVE* ]] && break
  sleep 0.1
done
echo "asked for: $state"
[[ $state == *_NET_WM_STATE_ABOVE* ]] || fail "the X window does not ask to be kept above"
kill -CONT "$weston_pid"

for _ in $(seq 100); do
  xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && break
  sleep 0.1
done
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the X window never came up"
icon_name=
for _ in $(seq 50); do
  icon_name=$(xprop -id "$window" _NET_WM_ICON_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
  [[ $icon_name =~ ^-?[0-9]+\.[0-9]{3}°C$ ]] && break
  sleep 0.1
done
echo "icon name: $icon_name"
[[ $icon_name =~ ^-?[0-9]+\.[0-9]{3}°C$ ]] || fail "the icon name never showed a reading"
scene | grep -q "PID $demo_pid," && fail "the demo has a Wayland window of its own: $(scene)"
kill "$demo_pid"
wait "$demo_pid" 2>/dev/null
stop_weston

echo "--- weston without XWayland"
unset DISPLAY
start_weston "$work/wayland"
"$demo" >"$work/demo-wayland.log" 2>&1 &
demo_pid=$!
pids+=($demo_pid)
toplevel=
for _ in $(seq 100); do
  toplevel=$(scene | grep -F "role xdg_toplevel, PID $demo_pid,")
  [[ -n $toplevel ]] && break
  sleep 0.1
done
[[ -n $toplevel ]] || fail "no Wayland window of the demo's; demo said: $(cat "$work/demo-wayland.log")"
echo "on the compositor: $toplevel"
# Two ticks give a reading; the title stays the caption.
sleep 2.5
kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended: $(cat "$work/demo-wayland.log")"
toplevel=$(scene | grep -F "role xdg_toplevel, PID $demo_pid,")
[[ $toplevel == *"top-level window 'DS1621/1624'"* ]] || fail "the title is not the caption: $toplevel"
echo "PASS"
