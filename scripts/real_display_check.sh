#!/usr/bin/env bash
# Starts each GUI program on a real X server (Xvfb) with a window manager
# (openbox), as a user's desktop would show it: waits for its main window by
# title, saves a screenshot of the screen, closes the window as the close box
# does, and checks that the program ended with status 0 and wrote its
# settings file into its own fresh XDG_CONFIG_HOME. kelmuxw also: three
# starts and closes that leave its window where it was, Motif hints without
# maximise (and the window manager's allowed actions), and SIGTERM while an
# error box is open (status 0 within a second).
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

# The top-left corner of the window's own area, as the X server places it.
corner_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                          END { print x "," y }'
}

# kelmuxw reopens where it was closed: three starts and closes through the
# window manager with one settings file, the window's place unchanged.
echo "-- kelmuxw: three start/close cycles"
home="$scratch/cycles"
mkdir -p "$home/config/Tenvar Development" "$home/runtime" "$home/work"
chmod 700 "$home/runtime"
printf '[Init]\nPosX=100\nPosY=40\n' >"$home/config/Tenvar Development/kelmux GUI.ini"
places=()
for cycle in 1 2 3; do
  (cd "$home/work" && exec env XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
     QT_QPA_PLATFORM=xcb "$build/gui/kelmuxw" >"$home/output.log" 2>&1) &
  pid=$!
  if ! wait_for 'id=$(window_of "$pid" "kelmux GUI"); [ -n "$id" ]' 300; then
    echo "FAIL: cycle $cycle: no window" >&2
    kill "$pid" 2>/dev/null || true
    failures=$((failures + 1))
    break
  fi
  sleep 0.5 # placed and framed
  places+=("$(corner_of "$id")")
  if [ "$cycle" = 1 ]; then
    # kelmuxw asks for no maximise: its Motif hints name the functions and
    # decorations it wants (flags bit 0 and 1), neither "all" (bit 0) nor
    # maximise (function bit 4, decoration bit 6) among them.
    motif=$(xprop -id "$id" _MOTIF_WM_HINTS)
    echo "Motif hints: ${motif#*= }"
    hex='(0x[0-9a-f]+)'
    if ! [[ "$motif" =~ =\ $hex,\ $hex,\ $hex ]] ||
       (( (BASH_REMATCH[1] & 3) != 3 || (BASH_REMATCH[2] & 0x11) || (BASH_REMATCH[3] & 0x41) )); then
      echo "FAIL: the Motif hints do not leave out maximise" >&2
      failures=$((failures + 1))
    fi
    # openbox leaves maximise to every window that may be resized, whatever
    # the Motif hints say (it lets them take away resizing and moving only).
    actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
    echo "allowed actions: ${actions#*= }"
    case "$actions" in
      *MAXIMIZE*) echo "note: the window manager offers maximise all the same" ;;
    esac
  fi
  wmctrl -i -c "$id"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: cycle $cycle: exit status $status" >&2; failures=$((failures + 1)); }
done
echo "window places: ${places[*]}"
if [ "${#places[@]}" -ne 3 ] || [ "${places[0]}" != "100,40" ] || [ "${places[1]}" != "${places[0]}" ] ||
   [ "${places[2]}" != "${places[0]}" ]; then
  echo "FAIL: the window moved between starts (stored 100,40)" >&2
  failures=$((failures + 1))
fi

# Asked to end while an error box waits for a click, kelmuxw closes the box
# and its window and ends with status 0 (a second here when idle; the limit
# leaves room for a loaded machine and the sanitizers).
echo "-- kelmuxw: SIGTERM with an error box open"
(cd "$home/work" && exec env XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
   QT_QPA_PLATFORM=xcb "$build/gui/kelmuxw" "$home/work/missing.wav" >"$home/output.log" 2>&1) &
pid=$!
if wait_for '[ "$(wmctrl -lp | awk -v p="$pid" '"'"'$3 == p'"'"' | wc -l)" -ge 2 ]' 300; then
  echo "the window and its error box are up"
  kill -TERM "$pid"
  if wait_for '! kill -0 "$pid" 2>/dev/null' 300; then
    status=0
    wait "$pid" || status=$?
    echo "exit status $status"
    [ "$status" -eq 0 ] || { echo "FAIL: exit status $status after SIGTERM" >&2; failures=$((failures + 1)); }
  else
    echo "FAIL: still running 30 seconds after SIGTERM" >&2
    kill -KILL "$pid" 2>/dev/null || true
    failures=$((failures + 1))
  fi
else
  echo "FAIL: no error box for a missing file" >&2
  kill "$pid" 2>/dev/null || true
  failures=$((failures + 1))
fi
check wavory "$build/player/ui/wavory" "Wavory" "Tallowind/Wavory.ini" "LOM%20version="

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "both programs opened, closed on request and saved their settings; screenshots in $out"
