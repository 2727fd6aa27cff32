#!/usr/bin/env bash
# kelmux demux against cat on the same program stream (over 200 MB: MPEG-2
# video and MPEG audio written by ffmpeg -f vob). Both write about as many
# bytes as they read. Before every run the outputs are removed and dirty
# pages written back, so neither pays for the other's writeback.
#   bench/demux.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-7}
bench_require_build
work=$BENCH_WORK/demux
mkdir -p "$work"
ff="ffmpeg -hide_banner -loglevel fatal -nostdin -y"

# Noise keeps the video large: about 10 MB per second at quantiser 2 (the
# vob muxer complains about its buffer at this rate, hence -loglevel fatal).
if [ ! -e "$work/movie.mpg" ]; then
  $ff -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 22 -vf noise=alls=40:allf=t -c:v mpeg2video -g 12 -q:v 2 -c:a mp2 -b:a 384k \
    -f vob "$work/movie.mpg"
fi
echo "input: $(($(wc -c <"$work/movie.mpg") / 1000000)) MB"

fresh() {
  rm -rf "$work/out" "$work/copy.mpg"
  mkdir "$work/out"
  sync
}

ours_times=() ref_times=() ours_mem=0 ref_mem=0
for ((i = 0; i < runs; i++)); do
  fresh
  read -r t m < <(bench_time_once "$KELMUX d -d $work/out $work/movie.mpg")
  ours_times+=("$t")
  ((m > ours_mem)) && ours_mem=$m
  fresh
  read -r t m < <(bench_time_once "cat $work/movie.mpg > $work/copy.mpg")
  ref_times+=("$t")
  ((m > ref_mem)) && ref_mem=$m
done
ours=$(printf '%s\n' "${ours_times[@]}" | bench_median)
ref=$(printf '%s\n' "${ref_times[@]}" | bench_median)
printf 'demux (all streams) %.2f s %d KiB | cat %.2f s %d KiB | ratio %s\n' "$ours" "$ours_mem" \
  "$ref" "$ref_mem" "$(awk -v a="$ours" -v b="$ref" 'BEGIN { printf "%.2f", a / b }')"
echo "runs: ours ${ours_times[*]} | cat ${ref_times[*]}"
rm -rf "$work/out" "$work/copy.mpg"
