# Sourced by the tests that run the demo on an X display of their own. The
# caller defines $work (a scratch folder), the array pids (the processes its
# cleanup kills) and fail.

# start_xvfb WIDTHxHEIGHT: a private Xvfb server (it picks a free display
# number and writes it to fd 3), and the environment that points at it.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(head -n1 "$work/display") XDG_RUNTIME_DIR=$work HOME=$work
  unset QT_QPA_PLATFORM
}

# start_openbox: a window manager that frames windows with a title bar;
# returns once it manages windows (openbox runs its startup command then).
start_openbox() {
  openbox --startup "touch $work/managing" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -e $work/managing ]] && break; sleep 0.1; done
  [[ -e $work/managing ]] || fail "openbox did not start: $(cat "$work/openbox.log")"
}
