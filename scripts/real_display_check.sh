#!/usr/bin/env bash
# Starts each GUI program on a real X server (Xvfb) with a window manager
# (openbox), as a user's desktop would show it: waits for its main window by
# title, saves a screenshot of the screen, closes the window as the close box
# does, and checks that the program ended with status 0 and wrote its
# settings file into its own fresh XDG_CONFIG_HOME.
#
#   scripts/real_display_check.sh [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR defaults to build/, OUT_DIR (the screenshots) to
# BUILD_DIR/real-display/. Runs itself under xvfb-run.
#
# The close is the window manager's: `wmctrl -c` sends _NET_CLOSE_WINDOW to
# the root window, and openbox turns it into the WM_DELETE_WINDOW message the
# program gets when a user clicks the close box (Qt's close event). Destroying
# the window (`xdotool windowclose`) or killing the client would skip that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
out=$(realpath -m "${2:-$build/real-display}")

if [ -z "${KELMUX_ON_XVFB:-}" ]; then
  for tool in xvfb-run openbox wmctrl ffmpeg; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh)" >&2; exit 1; }
  done
  KELMUX_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build" "$out"
fi

rm -rf "$out"
mkdir -p "$out"
scratch=$(mktemp -d)
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  for _ in $(seq "$2"); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm=$!
wait_for 'wmctrl -m >/dev/null 2>&1' 100 || { echo "openbox did not start" >&2; exit 1; }

# The id of the window of process $1 titled exactly $2, as the window manager
# lists it ("ID DESKTOP PID HOST TITLE").
window_of() {
  wmctrl -lp | awk -v pid="$1" -v title="$2" \
    '$3 == pid { t = $0; for (i = 0; i < 4; i++) sub(/^[^ ]+ +/, "", t)
                if (t == title) { print $1; exit } }'
}

failures=0
# check NAME PROGRAM TITLE SETTINGS_FILE KEY: SETTINGS_FILE is relative to
# XDG_CONFIG_HOME and must hold a line starting with KEY.
check() {
  local name=$1 program=$2 title=$3 settings=$4 key=$5
  local home="$scratch/$name" id status
  mkdir -p "$home/config" "$home/runtime" "$home/work"
  chmod 700 "$home/runtime"
  echo "-- $name: $program"
  (cd "$home/work" && exec env XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
     QT_QPA_PLATFORM=xcb "$program" >"$home/output.log" 2>&1) &
  local pid=$!
  if ! wait_for 'id=$(window_of "$pid" "$title"); [ -n "$id" ]' 300; then
    echo "FAIL: no window titled \"$title\" within 30 s" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
    cat "$home/output.log" >&2
    failures=$((failures + 1))
    return
  fi
  echo "window \"$title\" is $id"
  sleep 1 # let it paint
  ffmpeg -hide_banner -loglevel error -nostdin -y -f x11grab -video_size 1024x768 \
    -i "$DISPLAY" -frames:v 1 "$out/$name.png"
  echo "screenshot $out/$name.png"

  wmctrl -i -c "$id"
  if ! wait_for '! kill -0 "$pid" 2>/dev/null' 200; then
    echo "FAIL: still running 20 s after the close request" >&2
    kill "$pid" 2>/dev/null || true
    failures=$((failures + 1))
  fi
  status=0
  wait "$pid" || status=$?
  echo "exit status $status"
  if [ "$status" -ne 0 ]; then
    echo "FAIL: exit status $status" >&2
    cat "$home/output.log" >&2
    failures=$((failures + 1))
  fi

  local file="$home/config/$settings"
  if grep -q "^$key" "$file" 2>/dev/null; then
    echo "settings written: \$XDG_CONFIG_HOME/$settings"
    sed 's/^/  /' "$file"
  else
    echo "FAIL: no $key in \$XDG_CONFIG_HOME/$settings" >&2
    ls -R "$home/config" >&2
    failures=$((failures + 1))
  fi
}

check kelmuxw "$build/gui/kelmuxw" "kelmux GUI" "Tenvar Development/kelmux GUI.ini" "PosX="
check wavory "$build/player/ui/wavory" "Wavory" "Tallowind/Wavory.ini" "LOM%20version="

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "both programs opened, closed on request and saved their settings; screenshots in $out"
