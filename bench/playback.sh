#!/usr/bin/env bash
# CPU cost of playback: a 48 kHz 16-bit stereo tone streamed through the wave
# output (wavory_wave_play: five cycling buffers) to the null sink of a
# private PulseAudio server, as user + system CPU time over wall time: of the
# whole process, and of the span from opening to closing the device (what
# the player itself reports). Beside it paplay plays the same sound from a
# WAV file.
#   bench/playback.sh [seconds]        (default 30)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
seconds=${1:-30}
play=$BENCH_ROOT/build/player/playback/wavory_wave_play

# Everything below runs against the private server.
if [ -z "${BENCH_PLAYBACK_SERVER:-}" ]; then
  [ -x "$play" ] || bash "$BENCH_ROOT/scripts/build.sh" release wavory_wave_play >/dev/null
  BENCH_PLAYBACK_SERVER=1 exec bash "$BENCH_ROOT/scripts/pulse_test_server.sh" run \
    bash "$0" "$seconds"
fi

work=$BENCH_WORK/playback
mkdir -p "$work"
sox -n -r 48000 -c 2 -b 16 "$work/tone.wav" synth "$seconds" sine 1000 gain -6

# percent of one core: share CPU WALL
share() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * c / w }'; }

# Runs the command under /usr/bin/time; sets cpu and wall of the whole
# process, and leaves its standard output in $work/out.txt.
measure() {
  /usr/bin/time -f "%U %S %e" -o "$work/time.txt" "$@" >"$work/out.txt"
  read -r user sys wall <"$work/time.txt"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
}

measure "$play" --seconds "$seconds"
ours_cpu=$cpu ours_wall=$wall
# "returned N buffers, queued M bytes; cpu C s over W s"
read -r play_cpu play_wall < <(sed -n 's/.*; cpu \([0-9.]*\) s over \([0-9.]*\) s$/\1 \2/p' "$work/out.txt")
measure paplay "$work/tone.wav"

printf 'play %s s of 48 kHz stereo, CPU time over wall time:\n' "$seconds"
printf '  wavory_wave_play, whole process   %6s s / %6s s = %5s %% of a core\n' \
  "$ours_cpu" "$ours_wall" "$(share "$ours_cpu" "$ours_wall")"
printf '  wavory_wave_play, open to close   %6s s / %6s s = %5s %% of a core\n' \
  "$play_cpu" "$play_wall" "$(share "$play_cpu" "$play_wall")"
printf '  paplay, whole process             %6s s / %6s s = %5s %% of a core\n' \
  "$cpu" "$wall" "$(share "$cpu" "$wall")"
rm -f "$work/tone.wav" "$work/out.txt" "$work/time.txt"
