#!/usr/bin/env bash
# CPU cost of playback: a 48 kHz 16-bit stereo tone streamed through the wave
# output (wavory_wave_play: five cycling buffers) to the null sink of a
# private PulseAudio server, as user + system CPU time over wall time, beside
# paplay playing the same sound from a WAV file.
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

# prints "cpu wall percent" for one run of the command
cpu_share() {
  local out
  out=$(mktemp)
  /usr/bin/time -f "%U %S %e" -o "$out" "$@" >/dev/null
  awk '{ cpu = $1 + $2; printf "%.3f %.2f %.2f\n", cpu, $3, 100 * cpu / $3 }' "$out"
  rm -f "$out"
}

read -r ours_cpu ours_wall ours_share < <(cpu_share "$play" --seconds "$seconds")
read -r ref_cpu ref_wall ref_share < <(cpu_share paplay "$work/tone.wav")
ratio=$(awk -v a="$ours_share" -v b="$ref_share" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }')
if [ "${BENCH_MARKDOWN:-0}" = 1 ]; then
  printf '| play %s s 48 kHz stereo | %s s / %s s = %s %% | %s s / %s s = %s %% | %s |\n' \
    "$seconds" "$ours_cpu" "$ours_wall" "$ours_share" "$ref_cpu" "$ref_wall" "$ref_share" "$ratio"
else
  printf '%-34s ours cpu %6s s / wall %6s s = %5s %% of a core | paplay %6s s / %6s s = %5s %% | ratio %s\n' \
    "play $seconds s 48 kHz stereo" "$ours_cpu" "$ours_wall" "$ours_share" \
    "$ref_cpu" "$ref_wall" "$ref_share" "$ratio"
fi
rm -f "$work/tone.wav"
