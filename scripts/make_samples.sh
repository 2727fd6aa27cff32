#!/usr/bin/env bash
# Makes the small media of samples/ from ffmpeg and sox test sources. Run once;
# the results are committed so the main job needs no generator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/samples"
ff="ffmpeg -hide_banner -loglevel error -nostdin -y"
mkdir -p "$out"

# Intra-only MPEG-2 video for the DUV converter (ffmpeg leaves out the sequence
# end code; the converter needs it).
$ff -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50 -c:v mpeg2video -g 1 -bf 0 \
  -b:v 2M -maxrate 2M -bufsize 1M -f mpeg2video "$out/intro.m2v"
printf '\x00\x00\x01\xb7' >> "$out/intro.m2v"
# MPEG-2 video with B-pictures for the multiplexer.
$ff -f lavfi -i smptebars=size=320x240:rate=25 -frames:v 50 -c:v mpeg2video -g 12 -bf 2 \
  -b:v 1M -maxrate 1M -bufsize 1M -f mpeg2video "$out/bars.m2v"
# Sound: a stereo WAV for ADPCM, a mono AIFF for PCM. The AIFF reader takes the
# first chunk as COMM, so sox must not put its comment chunk ahead of it.
sox -n -r 48000 -c 2 -b 16 "$out/music.wav" synth 2 pluck C3 pluck E3 gain -6 fade 0 2 0.3
sox -n -r 22050 -c 1 -b 16 --comment "" "$out/chime.aiff" synth 2 sine 880-440 gain -6 fade 0 2 0.5
# An opaque data stream.
printf 'Qel sample data stream\n%.0s' $(seq 1 64) > "$out/subtitles.dat"
ls -l "$out"
