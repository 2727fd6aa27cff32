#!/usr/bin/env bash
# Regenerates bench/RESULTS.md: every kelmux command beside its reference
# command at three input sizes (about 10 MB, 100 MB and 1 GB), with the median
# wall time, the peak memory and the ratio. The larger inputs are copies of the
# 10 MB one laid end to end, so time should grow tenfold per row and memory
# stay flat. Then the GUI programs' benchmarks as they print them: Wavory's
# conversion and ZMS scan (bench/wavory.sh), its playback CPU
# (bench/playback.sh), kelmuxw's progress cost (bench/kelmuxw_progress.sh)
# and the Preview's decoding and playing (bench/preview.sh, bench/preview_play.sh).
# The machine's load before and after is noted: the machine may be shared.
#   bench/results.sh [sizes in MB...]     (default: 10 100 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bash "$BENCH_ROOT/scripts/build.sh" release kelmux wavory wavory_play_file \
  kelmuxw_progress_bench duvview kelmuxw_preview_bench >/dev/null
started=$(date +%s)
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100 1000)
work=$BENCH_WORK/results
mkdir -p "$work"
ff="ffmpeg -hide_banner -loglevel fatal -nostdin -y"

# ---- 10 MB base inputs ------------------------------------------------------
base() { [ -e "$work/base.$1" ]; }
base m2v || { # intra-only 720x576 MPEG-2, without the sequence end code
  $ff -f lavfi -i testsrc2=size=720x576:rate=25 -vf noise=alls=12:allf=t -frames:v 40 \
    -c:v mpeg2video -g 1 -bf 0 -q:v 3 -intra_vlc 1 -f mpeg2video "$work/base.m2v"; }
base ibp || { # MPEG-2 with B-pictures at 9 Mbit/s
  $ff -f lavfi -i testsrc2=size=720x576:rate=25 -t 9 -c:v mpeg2video -g 12 -bf 2 -b:v 9M \
    -maxrate 9M -minrate 9M -bufsize 1835008 -f mpeg2video "$work/base.ibp"; }
base vob || { # program stream: MPEG-2 video and MPEG audio
  $ff -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 9 -c:v mpeg2video -b:v 8M -maxrate 9M -bufsize 1835008 -c:a mp2 -b:a 384k \
    -f vob "$work/base.vob"; }

# A file of about SIZE MB made of copies of a base file.
repeat_to() { # base size_mb out [suffix bytes]
  local copies
  copies=$(awk -v s="$2" -v b="$(stat -c %s "$1")" 'BEGIN { c = int(s * 1e6 / b + 0.5); print c < 1 ? 1 : c }')
  for ((i = 0; i < copies; i++)); do cat "$1"; done >"$3"
}

inputs_for() { # size_mb -> files in $work/$1/
  local d="$work/$1" seconds
  mkdir -p "$d"
  [ -e "$d/intra.m2v" ] || { repeat_to "$work/base.m2v" "$1" "$d/intra.m2v"; printf '\x00\x00\x01\xb7' >>"$d/intra.m2v"; }
  [ -e "$d/video.m2v" ] || repeat_to "$work/base.ibp" "$1" "$d/video.m2v"
  [ -e "$d/movie.vob" ] || repeat_to "$work/base.vob" "$1" "$d/movie.vob"
  seconds=$(awk -v s="$1" 'BEGIN { printf "%.1f", s * 1e6 / 192000 }')
  [ -e "$d/sound.wav" ] || sox -n -r 48000 -c 2 -b 16 "$d/sound.wav" synth "$seconds" \
    sine 220 sine 330 tremolo 3 40 gain -6 2>/dev/null
  [ -e "$d/sound.ads" ] || "$KELMUX" e -o "$d/sound.wav" "$d/sound.ads"
  [ -e "$d/data.bin" ] || head -c "$(($1 * 200000))" /dev/urandom >"$d/data.bin"
  cat >"$d/movie.mux" <<MUX
zms
stream video:0
  input "$d/video.m2v"
end
stream pcm:0
  input "$d/sound.ads"
end
stream data:0
  input "$d/data.bin"
  rate 200000
end
end
MUX
}

cpu_model() { sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1; }
mb() { awk -v b="$(cat "$@" | wc -c)" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }

{
  echo "# Benchmarks"
  echo
  echo "Made by \`bench/results.sh\` on $(nproc) cores ($(uname -m), $(cpu_model)), $(date -u +%Y-%m-%d)."
  echo "Load average (1, 5, 15 min) at the start: $load_before."
  echo
  echo "## kelmux"
  echo
  echo "Median wall time of the runs (5 below 1 GB, 3 at 1 GB), peak resident memory of the"
  echo "command, and the ratio of the medians (ours / reference). Each row's input size is"
  echo "given in the first column; inputs of one size are copies of the 10 MB ones."
  echo
  echo "| command (input) | kelmux | kelmux memory | reference | reference memory | ratio |"
  echo "|---|---|---|---|---|---|"
} >"$work/RESULTS.md"

row() { BENCH_MARKDOWN=1 bench_compare "$@" | tee -a "$work/RESULTS.md"; }

for size in "${sizes[@]}"; do
  inputs_for "$size"
  d="$work/$size"
  runs=5
  ((size >= 1000)) && runs=3
  row "demux all streams ($(mb "$d/movie.vob")) vs cat" "$runs" \
    "$KELMUX d -o -d $d $d/movie.vob" "cat $d/movie.vob > $d/copy.bin"
  row "encode WAV to ADPCM ADS ($(mb "$d/sound.wav")) vs ffmpeg IMA ADPCM" "$runs" \
    "$KELMUX e -o -a $d/sound.wav $d/adpcm.ads" \
    "ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 -i $d/sound.wav -c:a adpcm_ima_wav $d/ima.wav"
  row "encode WAV to PCM ADS ($(mb "$d/sound.wav")) vs sox to raw" "$runs" \
    "$KELMUX e -o $d/sound.wav $d/pcm.ads" "sox $d/sound.wav -t raw $d/sound.raw"
  row "convert MPEG-2 to DUV ($(mb "$d/intra.m2v")) vs ffmpeg decode" "$runs" \
    "$KELMUX c -o $d/intra.m2v $d/intra.duv" \
    "ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -i $d/intra.m2v -f null -"
  row "mux video+PCM+data ($(mb "$d/video.m2v" "$d/sound.ads" "$d/data.bin")) vs cat" "$runs" \
    "$KELMUX m -o $d/movie.mux $d/movie.zms" \
    "cat $d/video.m2v $d/sound.ads $d/data.bin > $d/copy.bin"
  row "info MPEG video ($(mb "$d/video.m2v")) vs cat" "$runs" \
    "$KELMUX i $d/video.m2v" "cat $d/video.m2v > /dev/null"
  row "info ZMS ($(mb "$d/movie.vob")) vs cat" "$runs" \
    "$KELMUX i $d/movie.vob" "cat $d/movie.vob > /dev/null"
  rm -f "$d"/copy.bin "$d"/ima.wav "$d"/sound.raw "$d"/adpcm.ads "$d"/pcm.ads "$d"/intra.duv \
    "$d"/movie.zms "$d"/movie_*
done

# A GUI program's benchmark, its own output kept as it prints it.
section() { # title description script [args...]
  local title=$1 description=$2
  shift 2
  echo "-- $title" >&2
  {
    printf '\n## %s\n\n%s\n\n```\n' "$title" "$description"
    bash "$@"
    printf '```\n'
  } | tee -a "$work/RESULTS.md"
}
section "Wavory: conversion and ZMS scan" \
  "\`bench/wavory.sh\`: \`wavory -platform offscreen\` from start to exit beside ffmpeg encoding IMA ADPCM and cat; median of 5 runs." \
  "$BENCH_ROOT/bench/wavory.sh"
section "Wavory: playback" \
  "\`bench/playback.sh\`: 30 s of ADPCM played to the null sink of a private PulseAudio server, CPU time over wall time." \
  "$BENCH_ROOT/bench/playback.sh"
section "kelmuxw: progress" \
  "\`bench/kelmuxw_progress.sh\`: an ADPCM encode through kelmuxw's batch, progress dialog and hooks (offscreen) beside \`kelmux e -a\`; median of 5 runs." \
  "$BENCH_ROOT/bench/kelmuxw_progress.sh"
section "Preview: decoding" \
  "\`bench/preview.sh\`: duvview decoding a 720x576 intra MPEG-2 stream (straight and from a movie) beside ffmpeg's single-threaded decode; median of 5 runs." \
  "$BENCH_ROOT/bench/preview.sh"
section "Preview: playing" \
  "\`bench/preview_play.sh\`: kelmuxw's Preview window on Xvfb plays a 20 s 720x576 intra movie at 25 fps with ADPCM sound to the null sink of a private PulseAudio server: pictures shown and passed over, CPU time over wall time." \
  "$BENCH_ROOT/bench/preview_play.sh"

{
  echo
  echo "Load average at the end: $(load); the whole run took $(($(date +%s) - started)) s."
} >>"$work/RESULTS.md"
cp "$work/RESULTS.md" "$BENCH_ROOT/bench/RESULTS.md"
echo "wrote bench/RESULTS.md"
