#!/usr/bin/env bash
# kelmux i on a large MPEG-2 video stream (the video checker's one pass over
# the file) beside plain reading with cat and beside ffprobe listing the
# stream's packets (its parser splits the same stream into pictures).
#   bench/info.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
bench_require_build
work=$BENCH_WORK/info
mkdir -p "$work"
src=$work/ibbp_720x576.m2v

if [ ! -e "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=720x576:rate=25 \
    -t 150 -c:v mpeg2video -g 12 -bf 2 -b:v 14M -maxrate 15M -bufsize 1835008 \
    -f mpeg2video "$src"
  printf '\x00\x00\x01\xb7' >>"$src"
fi
echo "input: $(($(stat -c %s "$src") / 1000000)) MB"
cat "$src" >/dev/null # into the page cache before the first timed run
bench_compare "info m2v vs cat" "$runs" "$KELMUX i $src" "cat $src"
bench_compare "info m2v vs ffprobe packets" "$runs" "$KELMUX i $src" \
  "ffprobe -v error -show_entries packet=pos -of csv=p=0 $src"
