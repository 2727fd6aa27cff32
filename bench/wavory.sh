#!/usr/bin/env bash
# Wavory's conversion and ZMS scan through the program's own command line
# (wavory -platform offscreen IN OUT /OTtttt ...):
#  - a 10-minute 48 kHz stereo WAV to stereo WUK ADPCM beside ffmpeg encoding
#    the same file to IMA ADPCM WAV;
#  - the same for a one-second file: the cost from start to exit, so the
#    program's start-up shows;
#  - peak memory of a 10-second and a 10-minute conversion (flat: the
#    difference must stay below 2 MiB);
#  - a full scan of a 1 GB ZMS file for its audio streams, with its 115 MB
#    PCM stream converted to /dev/null, beside cat of the file to /dev/null.
#   bench/wavory.sh [runs]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
wavory=${WAVORY:-$BENCH_ROOT/build/player/ui/wavory}
[ -x "$wavory" ] || bash "$BENCH_ROOT/scripts/build.sh" release wavory kelmux >/dev/null
bench_require_build
work=$BENCH_WORK/wavory
mkdir -p "$work"
ff="ffmpeg -hide_banner -loglevel error -nostdin -y"
mix="aevalsrc=exprs='0.25*sin(2*PI*220*t)+0.18*sin(2*PI*277*t)*abs(sin(2*PI*1.5*t))+0.12*sin(2*PI*1320*t+3*sin(2*PI*6*t))+0.03*(random(0)-0.5)|0.25*sin(2*PI*330*t)+0.15*sin(2*PI*165*t)*abs(cos(2*PI*2*t))+0.1*sin(2*PI*2640*t)+0.03*(random(1)-0.5)':s=48000"
for seconds in 1 10 600; do
  [ -e "$work/mix_$seconds.wav" ] || $ff -f lavfi -i "$mix:d=$seconds" -c:a pcm_s16le -bitexact "$work/mix_$seconds.wav"
done

# The program's settings in a folder of its own: defaults, then a full ZMS scan.
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
rm -rf "$XDG_CONFIG_HOME"
convert() { echo "$wavory -platform offscreen $1 $2 /OTWUKC /OI20"; }

echo "input: $(($(stat -c %s "$work/mix_600.wav") / 1000000)) MB, 600 s of 48 kHz stereo"
bench_compare "convert wav -> stereo wuk adpcm" "$runs" \
  "$(convert "$work/mix_600.wav" "$work/out.wuk")" \
  "$ff -i $work/mix_600.wav -c:a adpcm_ima_wav $work/ima.wav"
bench_compare "start to exit, 1 s wav -> wuk adpcm" "$runs" \
  "$(convert "$work/mix_1.wav" "$work/out_1.wuk")" \
  "$ff -i $work/mix_1.wav -c:a adpcm_ima_wav $work/ima_1.wav"

# Peak memory against input length.
peak() { bench_time_once "$(convert "$work/mix_$1.wav" "$work/out_$1.wuk")" | awk '{ print $2 }'; }
short=$(peak 10)
long=$(peak 600)
echo "peak memory: 10 s $short KiB, 600 s $long KiB, difference $((long - short)) KiB (limit 2048)"

# A 1 GB program stream: a 10-minute PCM ADS stream and a data stream.
if [ ! -e "$work/big.zms" ]; then
  "$KELMUX" e -o -is:512 "$work/mix_600.wav" "$work/mix.ads"
  head -c 960000000 /dev/zero >"$work/data.bin"
  cat >"$work/big.mux" <<MUX
zms
stream pcm:0
  input "$work/mix.ads"
end
stream data:0
  input "$work/data.bin"
  rate 1600000
end
end
MUX
  "$KELMUX" m -o "$work/big.mux" "$work/big.zms"
  rm -f "$work/data.bin" "$work/mix.ads"
fi
mkdir -p "$XDG_CONFIG_HOME/Tallowind"
printf '[General]\nZMS%%20full%%20scan=True\n' >"$XDG_CONFIG_HOME/Tallowind/Wavory.ini"
echo "program stream: $(($(stat -c %s "$work/big.zms") / 1000000)) MB"
bench_compare "full zms scan + stream vs cat" "$runs" \
  "$wavory -platform offscreen $work/big.zms /dev/null /OTRAWU" "cat $work/big.zms > /dev/null"
rm -rf "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
rm -f "$work"/out*.wuk "$work"/ima*.wav
