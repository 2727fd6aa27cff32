#!/usr/bin/env bash
# What kelmuxw's progress costs: an ADPCM encode of a 10-minute 48 kHz stereo
# WAV through the GUI's batch hooks, progress dialog and sink (a driver on the
# offscreen platform) beside `kelmux e -a` on the same file, runs alternating.
# The driver times its batch itself, from begin_batch to end_batch: Qt's own
# start (loading its libraries and plugins, about 0.2 s here) is no cost of
# the progress and is shown apart, as the driver's whole run.
#   bench/kelmuxw_progress.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
driver=$BENCH_ROOT/build/gui/kelmuxw_progress_bench
bench_require_build
[ -x "$driver" ] || bash "$BENCH_ROOT/scripts/build.sh" release kelmuxw_progress_bench >/dev/null
work=$BENCH_WORK/kelmuxw_progress
mkdir -p "$work/gui" "$work/console"

if [ ! -e "$work/long.wav" ]; then
  sox -n -r 48000 -c 2 -b 16 "$work/long.wav" synth 600 sine 220 sine 330 tremolo 3 40 gain -6
fi
echo "input: $(($(stat -c %s "$work/long.wav") / 1000000)) MB, 600 s of 48 kHz stereo"

batch_times=() whole_times=() console_times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  batch=$(QT_QPA_PLATFORM=offscreen "$driver" "$work/long.wav" "$work/gui" 2>/dev/null)
  end=$(date +%s%N)
  batch_times+=("$batch")
  whole_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
  read -r t _ < <(bench_time_once "$KELMUX e -o -a $work/long.wav $work/console/long.ads")
  console_times+=("$t")
done
cmp "$work/gui/long.ads" "$work/console/long.ads"
rm -f "$work/gui/long.ads" "$work/console/long.ads"

batch=$(printf '%s\n' "${batch_times[@]}" | bench_median)
whole=$(printf '%s\n' "${whole_times[@]}" | bench_median)
console=$(printf '%s\n' "${console_times[@]}" | bench_median)
awk -v g="$batch" -v w="$whole" -v c="$console" 'BEGIN {
  printf "adpcm encode through the GUI sink %8.3f s | kelmux e -a %8.3f s | ratio %.2f\n", g, c, g / c
  printf "driver run with Qt start          %8.3f s | kelmux e -a %8.3f s | ratio %.2f\n", w, c, w / c
}'
