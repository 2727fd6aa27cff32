#!/usr/bin/env bash
# kelmux e -a (ADPCM ADS) against ffmpeg encoding the same file to IMA ADPCM
# WAV, single-threaded, on a 10-minute 48 kHz stereo WAV (about 115 MB) of a
# music-like mix. Also times the 16-bit PCM ADS path beside a plain copy.
#   bench/encode.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
bench_require_build
work=$BENCH_WORK/encode
mkdir -p "$work"
ff="ffmpeg -hide_banner -loglevel error -nostdin -y"

if [ ! -e "$work/long.wav" ]; then
  $ff -f lavfi -i "aevalsrc=exprs='0.25*sin(2*PI*220*t)+0.18*sin(2*PI*277*t)*abs(sin(2*PI*1.5*t))+0.12*sin(2*PI*1320*t+3*sin(2*PI*6*t))+0.03*(random(0)-0.5)|0.25*sin(2*PI*330*t)+0.15*sin(2*PI*165*t)*abs(cos(2*PI*2*t))+0.1*sin(2*PI*2640*t)+0.03*(random(1)-0.5)':s=48000:d=600" \
    -c:a pcm_s16le "$work/long.wav"
fi
echo "input: $(($(stat -c %s "$work/long.wav") / 1000000)) MB, 600 s of 48 kHz stereo"
bench_compare "encode wav -> adpcm ads" "$runs" \
  "$KELMUX e -o -a $work/long.wav $work/long.ads" \
  "ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 -i $work/long.wav -c:a adpcm_ima_wav $work/ima.wav"
bench_compare "encode wav -> pcm ads" "$runs" \
  "$KELMUX e -o $work/long.wav $work/pcm.ads" \
  "cp $work/long.wav $work/copy.wav"
rm -f "$work/long.ads" "$work/ima.wav" "$work/pcm.ads" "$work/copy.wav"
