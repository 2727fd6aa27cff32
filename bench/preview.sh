#!/usr/bin/env bash
# What a preview of a movie costs: duvview decoding a 720x576 intra-only
# MPEG-2 stream at 25 frames per second (straight, and as the video stream of
# a movie, and passing over all pictures but the last to write that one)
# beside ffmpeg decoding the same stream single-threaded, in pictures per
# second; and the peak memory of a movie ten times as long.
#   bench/preview.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
DUVVIEW=${DUVVIEW:-$BENCH_ROOT/build/console/duvview/duvview}
[ -x "$DUVVIEW" ] || bash "$BENCH_ROOT/scripts/build.sh" release duvview kelmux >/dev/null
bench_require_build

frames=500
src=$BENCH_WORK/preview_720x576.m2v
long=$BENCH_WORK/preview_720x576_long.m2v
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=720x576:rate=25 \
    -frames:v $frames -c:v mpeg2video -g 1 -bf 0 -q:v 3 -f mpeg2video "$src"
fi
[ -s "$long" ] || for i in 1 2 3 4 5 6 7 8 9 10; do cat "$src"; done >"$long"
# A movie of the stream (and one of the long stream) as kelmux multiplexes it.
movie() { # elementary stream, movie
  [ -s "$2" ] && return
  printf 'zms\nstream video:0\n input "%s"\nend\nend\n' "$1" >"$2.mux"
  "$KELMUX" m -o "$2.mux" "$2" >/dev/null
  rm -f "$2.mux"
}
movie "$src" "$BENCH_WORK/preview.zms"
movie "$long" "$BENCH_WORK/preview_long.zms"

ffmpeg_decode="ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 -i $src -f yuv4mpegpipe -pix_fmt yuv420p /dev/null"
rate() { # label, seconds of ours, seconds of ffmpeg
  awk -v l="$1" -v a="$2" -v b="$3" -v n=$frames \
    'BEGIN { printf "%-34s ours %7.1f pictures/s | ffmpeg %7.1f pictures/s | %.1f x real time (25 fps)\n", l, n / a, n / b, n / a / 25 }'
}
median_seconds() { # command
  local i t m times=()
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(bench_time_once "$1")
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | bench_median
}

ref=$(median_seconds "$ffmpeg_decode")
ours=$(median_seconds "$DUVVIEW $src /dev/null")
rate "MPEG stream -> Y4M" "$ours" "$ref"
ours=$(median_seconds "$DUVVIEW $BENCH_WORK/preview.zms /dev/null")
rate "movie's MPEG video -> Y4M" "$ours" "$ref"
# What a move to the last picture costs: the pictures before it are passed
# over without reconstructing them, as the Preview's slider does.
ours=$(median_seconds "$DUVVIEW --frame $((frames - 1)) $src $BENCH_WORK/last.png")
rate "MPEG stream, last picture -> PNG" "$ours" "$ref"
rm -f "$BENCH_WORK/last.png"
bench_compare "memory: movie (ours) vs 10x (ref)" 1 \
  "$DUVVIEW $BENCH_WORK/preview.zms /dev/null" "$DUVVIEW $BENCH_WORK/preview_long.zms /dev/null"
