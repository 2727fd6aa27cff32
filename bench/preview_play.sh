#!/usr/bin/env bash
# What playing a movie in kelmuxw's Preview costs: a 720x576 intra-only
# MPEG-2 movie at 25 pictures per second with an ADPCM sound stream (48 kHz
# stereo), played from its first picture to its last in the real Preview
# window on Xvfb, its sound going to the null sink of a private PulseAudio
# server. The driver counts the pictures shown and those passed over, and
# gives the process's CPU time over the play's wall time as a share of one
# core. The aim: no picture passed over, at most 50 % of one core.
#   bench/preview_play.sh [seconds]        (default 20)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
seconds=${1:-20}
driver=$BENCH_ROOT/build/gui/kelmuxw_preview_bench

# Everything below runs against the private sound server.
if [ -z "${BENCH_PREVIEW_SERVER:-}" ]; then
  bench_require_build
  [ -x "$driver" ] || bash "$BENCH_ROOT/scripts/build.sh" release kelmuxw_preview_bench >/dev/null
  BENCH_PREVIEW_SERVER=1 exec bash "$BENCH_ROOT/scripts/pulse_test_server.sh" run \
    bash "$0" "$seconds"
fi

work=$BENCH_WORK/preview_play
mkdir -p "$work"
movie=$work/movie_${seconds}s.zms
if [ ! -s "$movie" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=720x576:rate=25 \
    -t "$seconds" -c:v mpeg2video -g 1 -bf 0 -q:v 3 -f mpeg2video "$work/video.m2v"
  sox -n -r 48000 -c 2 -b 16 "$work/sound.wav" synth "$seconds" sine 220 sine 330 gain -6
  "$KELMUX" e -o -a "$work/sound.wav" "$work/sound.ads" >/dev/null
  printf 'zms\nstream video:0\n input "%s"\nend\nstream adpcm:0\n input "%s"\nend\nend\n' \
    "$work/video.m2v" "$work/sound.ads" >"$work/movie.mux"
  "$KELMUX" m -o "$work/movie.mux" "$movie" >/dev/null
  rm -f "$work/video.m2v" "$work/sound.wav" "$work/sound.ads" "$work/movie.mux"
fi

echo "movie: $seconds s of 720x576 intra MPEG-2 at 25 fps with 48 kHz stereo ADPCM, $(($(stat -c %s "$movie") / 1000000)) MB"
xvfb-run -a -s "-screen 0 1280x1024x24" "$driver" "$movie"
