# Sourced by the tests that run the demo on an X display of their own. It
# gives them fail, the array pids (the processes that the cleanup on exit
# kills), the scratch folder $work (made by start_xvfb, removed on exit) and
# the helpers below.

pids=()
work=
cleanup() {
  ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  [[ -n $work ]] && rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# demo_only PROGRAM: refuses (exit status 2) to go on with any program but a
# demo, which runs on the simulated adapter; the real one would open
# /dev/ttyS0.
demo_only() {
  case $(basename "$1") in
    *-demo) ;;
    *) echo "refusing to start $1: only the demo runs here" >&2; exit 2 ;;
  esac
}

# need_tools TOOL...: returns when every TOOL is installed; otherwise the test
# is skipped (exit status 77), and in CI (CI=true) it fails.
need_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null && continue
    [[ ${CI:-} == true ]] && fail "$tool not installed (scripts/install-deps.sh test)"
    echo "SKIP: $tool not installed"; exit 77
  done
}

# start_xvfb WIDTHxHEIGHT: the scratch folder, a private Xvfb server (it
# picks a free display number and writes it to fd 3), and the environment
# that points at it.
start_xvfb() {
  work=$(mktemp -d)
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

# wait_window TITLE: prints the id of the first window called TITLE, waiting
# up to ten seconds for one to appear; fails (status 1, nothing printed) when
# none does.
wait_window() {
  local window
  for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk -v title="\"$1\"" 'index($0, title) {print $1; exit}')
    [[ -n $window ]] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}

# geometry WIN: where window WIN is on the screen and its size, as
# "X Y WIDTH HEIGHT".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
