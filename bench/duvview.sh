#!/usr/bin/env bash
# Decoding speed: duvview turning a DUV file into Y4M beside ffmpeg turning
# the source MPEG-2 stream into Y4M, both single-threaded, on 720x576 intra
# pictures. The DUV file is made from the same stream by kelmux.
#   bench/duvview.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
DUVVIEW=${DUVVIEW:-$BENCH_ROOT/build/console/duvview/duvview}
[ -x "$DUVVIEW" ] || bash "$BENCH_ROOT/scripts/build.sh" release duvview kelmux >/dev/null
bench_require_build

src=$BENCH_WORK/duvview_720x576.m2v
duv=$BENCH_WORK/duvview_720x576.duv
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=720x576:rate=25 \
    -frames:v 500 -c:v mpeg2video -g 1 -bf 0 -q:v 3 -f mpeg2video "$src"
  printf '\x00\x00\x01\xb7' >>"$src"
fi
[ -s "$duv" ] || "$KELMUX" c -o "$src" "$duv" >/dev/null

# Into a file, and into /dev/null (the same Y4M bytes without the disk).
for out in file null; do
  if [ $out = file ]; then ours=$BENCH_WORK/duvview_ours.y4m ref=$BENCH_WORK/duvview_ffmpeg.y4m; else ours=/dev/null ref=/dev/null; fi
  bench_compare "duvview DUV -> Y4M $out (500 x 720x576)" "$runs" \
    "$DUVVIEW $duv $ours" \
    "ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 -i $src -f yuv4mpegpipe -pix_fmt yuv420p $ref"
done
rm -f "$BENCH_WORK/duvview_ours.y4m" "$BENCH_WORK/duvview_ffmpeg.y4m"
