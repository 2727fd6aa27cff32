#!/usr/bin/env bash
# kelmux c (MPEG-2 to DUV) against a full ffmpeg decode of the same stream,
# single-threaded, on a 720x576 intra-only MPEG-2 stream of over 100 MB.
#   bench/convert.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
bench_require_build
work=$BENCH_WORK/convert
mkdir -p "$work"
ff="ffmpeg -hide_banner -loglevel error -nostdin -y"

if [ ! -e "$work/intra.m2v" ]; then
  $ff -f lavfi -i testsrc2=size=720x576:rate=25 -t 100 -c:v mpeg2video -g 1 -bf 0 \
    -qmin 1 -q:v 2 -intra_vlc 1 -f rawvideo "$work/intra.m2v"
  printf '\x00\x00\x01\xb7' >>"$work/intra.m2v"
fi
echo "input: $(($(stat -c %s "$work/intra.m2v") / 1000000)) MB"
bench_compare "convert mpeg2 -> duv" "$runs" \
  "$KELMUX c -o $work/intra.m2v $work/intra.duv" \
  "ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -i $work/intra.m2v -f null -"
rm -f "$work/intra.duv"
