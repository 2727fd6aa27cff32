#!/usr/bin/env bash
# A private PulseAudio server with one null sink, for the tests and the
# benchmark that play real sound on a machine without a desktop.
#
#   scripts/pulse_test_server.sh run COMMAND [ARG...]
#     Starts the server in a fresh folder, runs COMMAND with PULSE_SERVER and
#     XDG_RUNTIME_DIR pointing at it (PULSE_TEST_PID names the server's
#     process), then stops the server and removes the folder, however COMMAND
#     ended. The status is COMMAND's; 125 when the server does not start.
#
#   scripts/pulse_test_server.sh record OUT.wav COMMAND [ARG...]
#     Inside run: records the null sink's monitor into OUT.wav (16-bit
#     stereo, 44,100 Hz) from 2 s before COMMAND until 0.5 s after it.
#     The status is COMMAND's.
set -uo pipefail

# Stops the server (politely, then for good) and removes its folder.
server_stop() {
  local pid
  pid=$(cat "$server_dir/pulse/pid" 2>/dev/null)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    PULSE_SERVER="unix:$server_dir/pulse/native" timeout 5 pactl exit >/dev/null 2>&1
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -rf "$server_dir"
}

server_run() {
  server_dir=$(mktemp -d "${TMPDIR:-/tmp}/pulse-test-XXXXXX") || return 125
  chmod 700 "$server_dir"
  trap server_stop EXIT
  trap 'exit 130' INT TERM
  local dir=$server_dir

  # The server keeps its cookie and state in its own folder, never the user's.
  HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir" \
    pulseaudio -D -n --exit-idle-time=-1 --log-target=file:"$dir/pulse.log" \
    --load="module-null-sink sink_name=nullsink" --load="module-native-protocol-unix" ||
    return 125
  export PULSE_SERVER="unix:$dir/pulse/native" XDG_RUNTIME_DIR="$dir"
  local ready=0
  for _ in $(seq 50); do
    if timeout 5 pactl info >/dev/null 2>&1; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ "$ready" != 1 ]; then
    echo "pulse_test_server: the server did not start; its log:" >&2
    cat "$dir/pulse.log" >&2
    return 125
  fi
  PULSE_TEST_PID=$(cat "$dir/pulse/pid") "$@"
}

record_run() {
  local out=$1 status
  shift
  # Without a short latency parecord buffers 2 s and loses them when stopped.
  parecord --latency-msec=20 --device=nullsink.monitor --file-format=wav "$out" &
  recorder=$!
  trap 'kill -INT "$recorder" 2>/dev/null; wait "$recorder"' EXIT
  trap 'exit 130' INT TERM
  sleep 2
  "$@"
  status=$?
  sleep 0.5
  return "$status"
}

case "${1:-}" in
  run)
    shift
    server_run "$@"
    ;;
  record)
    shift
    [ $# -ge 2 ] || { echo "usage: $0 record OUT.wav COMMAND [ARG...]" >&2; exit 2; }
    record_run "$@"
    ;;
  *)
    echo "usage: $0 run COMMAND [ARG...] | record OUT.wav COMMAND [ARG...]" >&2
    exit 2
    ;;
esac
