#!/usr/bin/env bash
# A batch of ten files, 100 MB in all, run from a kelmuxw page (a driver on
# the offscreen platform that drops the files on the page and clicks Start)
# beside the same kelmux commands run one after another: the HEK Encode page
# with AD-PCM on ten 10 MB WAV files (kelmux e -a each), and the Demux page on
# ten 10 MB program streams (kelmux d each). The driver times its batch from
# the Start click until the Result dialog is closed; Qt's own start (loading
# its libraries and plugins) is shown apart, as the driver's whole run.
#   bench/kelmuxw_batch.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
driver=$BENCH_ROOT/build/gui/kelmuxw_batch_bench
bench_require_build
[ -x "$driver" ] || bash "$BENCH_ROOT/scripts/build.sh" release kelmuxw_batch_bench >/dev/null
work=$BENCH_WORK/kelmuxw_batch
mkdir -p "$work/wav" "$work/zms" "$work/gui" "$work/console"

# Ten WAV files of 10 MB (52 s of 48 kHz stereo each, of different tones).
for i in $(seq 0 9); do
  [ -e "$work/wav/take$i.wav" ] ||
    sox -n -r 48000 -c 2 -b 16 "$work/wav/take$i.wav" synth 52.08 sine $((200 + 40 * i)) \
      sine $((300 + 50 * i)) tremolo 3 40 gain -6
done
# Ten program streams of 10 MB, each carrying the PCM ADS of a take.
for i in $(seq 0 9); do
  if [ ! -e "$work/zms/movie$i.zms" ]; then
    "$KELMUX" e -o "$work/wav/take$i.wav" "$work/zms/take$i.ads" >/dev/null
    printf 'zms\nstream pcm:0\n input "take%d.ads"\nend\nend\n' "$i" >"$work/zms/movie$i.mux"
    (cd "$work/zms" && "$KELMUX" m -o "movie$i.mux" >/dev/null)
    rm -f "$work/zms/take$i.ads"
  fi
done
echo "inputs: $(du -cm "$work"/wav/*.wav | tail -1 | cut -f1) MB of WAV," \
  "$(du -cm "$work"/zms/*.zms | tail -1 | cut -f1) MB of program streams, ten files each"

# seconds of the kelmux commands one after another
console_batch() {
  local start end
  start=$(date +%s%N)
  for input in "$@"; do
    if [ "$page" = encode ]; then
      "$KELMUX" e -o -a -d "$work/console" "$input"
    else
      "$KELMUX" d -o -d "$work/console" "$input"
    fi
  done
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}

for page in encode demux; do
  if [ "$page" = encode ]; then inputs=("$work"/wav/*.wav); else inputs=("$work"/zms/*.zms); fi
  batch_times=() whole_times=() console_times=()
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    batch=$("$driver" "$page" "$work/gui" "${inputs[@]}" 2>"$work/driver.err") ||
      { cat "$work/driver.err" >&2; exit 1; }
    end=$(date +%s%N)
    batch_times+=("$batch")
    whole_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
    console_times+=("$(console_batch "${inputs[@]}")")
  done
  for f in "$work"/console/*; do cmp "$f" "$work/gui/$(basename "$f")"; done
  rm -f "$work"/gui/* "$work"/console/*
  batch=$(printf '%s\n' "${batch_times[@]}" | bench_median)
  whole=$(printf '%s\n' "${whole_times[@]}" | bench_median)
  console=$(printf '%s\n' "${console_times[@]}" | bench_median)
  awk -v p="$page" -v g="$batch" -v w="$whole" -v c="$console" 'BEGIN {
    printf "%-6s page batch of ten   %8.3f s | kelmux one after another %8.3f s | ratio %.2f (limit 1.10)\n", p, g, c, g / c
    printf "%-6s driver run with Qt start %8.3f s | kelmux one after another %8.3f s | ratio %.2f\n", p, w, c, w / c
  }'
done
