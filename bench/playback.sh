#!/usr/bin/env bash
# CPU cost of playback: a 48 kHz stereo ADPCM stream (a WUK file encoded by
# kelmux e -a) decoded by input_read on the fly and played through playback's
# five cycling buffers (wavory_play_file) to the null sink of a private
# PulseAudio server, as user + system CPU time over wall time: of the whole
# process, and of the span from the start of playback to its end (what the
# player itself reports). Beside it paplay plays the same sound as PCM from
# a WAV file. The limit is 2 % of one core.
#   bench/playback.sh [seconds]        (default 30)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
seconds=${1:-30}
play=$BENCH_ROOT/build/player/playback/wavory_play_file

# Everything below runs against the private server.
if [ -z "${BENCH_PLAYBACK_SERVER:-}" ]; then
  [ -x "$play" ] || bash "$BENCH_ROOT/scripts/build.sh" release wavory_play_file >/dev/null
  bench_require_build
  BENCH_PLAYBACK_SERVER=1 exec bash "$BENCH_ROOT/scripts/pulse_test_server.sh" run \
    bash "$0" "$seconds"
fi

work=$BENCH_WORK/playback
mkdir -p "$work"
sox -n -r 48000 -c 2 -b 16 "$work/tone.wav" synth "$seconds" sine 1000 gain -6
"$KELMUX" e -o -a "$work/tone.wav" "$work/tone.wuk" >/dev/null

# percent of one core: share CPU WALL
share() { awk -v c="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * c / w }'; }

# Runs the command under /usr/bin/time; sets cpu and wall of the whole
# process, and leaves its standard output in $work/out.txt.
measure() {
  /usr/bin/time -f "%U %S %e" -o "$work/time.txt" "$@" >"$work/out.txt"
  read -r user sys wall <"$work/time.txt"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
}

measure "$play" "$work/tone.wuk"
ours_cpu=$cpu ours_wall=$wall
# "finished; cpu C s over W s"
read -r play_cpu play_wall < <(sed -n 's/^finished; cpu \([0-9.]*\) s over \([0-9.]*\) s$/\1 \2/p' "$work/out.txt")
measure paplay "$work/tone.wav"

printf 'play %s s of 48 kHz stereo, CPU time over wall time (limit 2 %% of a core):\n' "$seconds"
printf '  wavory_play_file ADPCM, whole process    %6s s / %6s s = %5s %% of a core\n' \
  "$ours_cpu" "$ours_wall" "$(share "$ours_cpu" "$ours_wall")"
printf '  wavory_play_file ADPCM, start to finish  %6s s / %6s s = %5s %% of a core\n' \
  "$play_cpu" "$play_wall" "$(share "$play_cpu" "$play_wall")"
printf '  paplay PCM, whole process                %6s s / %6s s = %5s %% of a core\n' \
  "$cpu" "$wall" "$(share "$cpu" "$wall")"
rm -f "$work/tone.wav" "$work/tone.wuk" "$work/out.txt" "$work/time.txt"
