#!/usr/bin/env bash
# kelmux mux against cat on the same inputs (over 200 MB in all: MPEG-2 video
# with B-pictures, an ADS file and a data file), video check included.
#   bench/mux.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
bench_require_build
work=$BENCH_WORK/mux
mkdir -p "$work"
ff="ffmpeg -hide_banner -loglevel error -nostdin -y"

if [ ! -e "$work/video.m2v" ]; then
  $ff -f lavfi -i testsrc2=size=720x576:rate=25 -t 120 -c:v mpeg2video -g 12 -bf 2 \
    -b:v 9M -maxrate 9M -minrate 9M -bufsize 1835008 -f mpeg2video "$work/video.m2v"
fi
if [ ! -e "$work/sound.ads" ]; then
  $ff -f lavfi -i sine=frequency=440:sample_rate=48000 -t 120 -ac 2 "$work/sound.wav"
  "$KELMUX" e -o "$work/sound.wav" "$work/sound.ads"
  rm -f "$work/sound.wav"
fi
if [ ! -e "$work/data.bin" ]; then
  head -c 50000000 /dev/urandom >"$work/data.bin"
fi
cat >"$work/movie.mux" <<MUX
zms
stream video:0
  input "$work/video.m2v"
end
stream pcm:0
  input "$work/sound.ads"
end
stream data:0
  input "$work/data.bin"
  rate 400000
end
end
MUX
total=$(cat "$work/video.m2v" "$work/sound.ads" "$work/data.bin" | wc -c)
echo "inputs: $((total / 1000000)) MB"
bench_compare "mux (check + multiplex)" "$runs" \
  "$KELMUX m -o $work/movie.mux $work/movie.zms" \
  "cat $work/video.m2v $work/sound.ads $work/data.bin > $work/copy.bin"
rm -f "$work/movie.zms" "$work/copy.bin"
