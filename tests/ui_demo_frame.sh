#!/usr/bin/env bash
# Runs the demo (the program on the simulated adapter, never the real one) on
# a private Xvfb server under openbox, a window manager that frames windows
# with a title bar, and checks that the frame, title bar included, is what
# sits in the middle of the screen when the window first shows.
#
#   tests/ui_demo_frame.sh path/to/ds162x-thermometer-demo
#
# Exit status 77 (skipped) when Xvfb, openbox, xprop or xwininfo is missing;
# in CI (CI=true) a missing tool is a failure.
set -u

demo=${1:?usage: $0 DEMO}
source "$(dirname "$0")/xsession.sh"
demo_only "$demo"
need_tools Xvfb openbox xprop xwininfo

start_xvfb 640x480

# The program starts on a desktop whose window manager runs already.
start_openbox

"$demo" >"$work/demo.log" 2>&1 &
pids+=($!)

# The window, once the window manager has framed it.
window=$(wait_window "DS1621/1624") ||
  fail "no window called DS1621/1624; demo said: $(cat "$work/demo.log")"
extents=
for _ in $(seq 100); do
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
  [[ -n $extents ]] && break
  sleep 0.1
done
[[ -n $extents ]] || fail "no framed window called DS1621/1624; demo said: $(cat "$work/demo.log")"
read -r left right top bottom <<<"$extents"
(( top > bottom )) || fail "openbox gave the window no title bar: extents $extents"

# Where the frame is, and where it would be centred; the window may take a
# moment to settle once the window manager has framed it.
for _ in $(seq 50); do
  read -r x y w h < <(geometry "$window")
  frame_x=$((x - left)) frame_y=$((y - top))
  frame_w=$((w + left + right)) frame_h=$((h + top + bottom))
  want_x=$(((640 - frame_w) / 2)) want_y=$(((480 - frame_h) / 2))
  off_x=$((frame_x - want_x)) off_y=$((frame_y - want_y))
  (( off_x * off_x <= 1 && off_y * off_y <= 1 )) && break
  sleep 0.1
done
echo "frame ${frame_w}x${frame_h}+${frame_x}+${frame_y}, centred would be +${want_x}+${want_y}"
(( off_x * off_x <= 1 )) || fail "the frame is not centred across"
(( off_y * off_y <= 1 )) || fail "the frame is not centred down (client area centred instead?)"

echo "PASS"
