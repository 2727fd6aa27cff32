#!/usr/bin/env bash
# A real MPEG-2 video past 4 GiB (one 10 MB stream with B-pictures laid end
# to end): kelmux info reports its whole size, and kelmux mux carries every
# byte with the time stamps of the pictures past 4 GiB (demultiplexed back it
# is the same file; ffprobe finds the whole duration in the program stream).
# With "duv", also an intra-only video whose DUV file would pass the 32-bit
# size field: convert stops with "file write error" before it does.
#   bench/large_files.sh [runs] [duv]
# Needs about 14 GB of disk in bench/work (25 GB more with duv).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-1}
bench_require_build
work=$BENCH_WORK/large
mkdir -p "$work"
ff="ffmpeg -hide_banner -loglevel error -nostdin -y"
four_gib=4294967296

if [ ! -e "$work/gop.m2v" ]; then
  $ff -f lavfi -i testsrc2=size=720x576:rate=25 -t 9 -c:v mpeg2video -g 12 -bf 2 -b:v 9M \
    -maxrate 9M -minrate 9M -bufsize 1835008 -f mpeg2video "$work/gop.m2v"
fi
copies=$((four_gib / $(stat -c %s "$work/gop.m2v") + 20))
if [ ! -e "$work/big.m2v" ]; then
  for ((i = 0; i < copies; i++)); do cat "$work/gop.m2v"; done >"$work/big.m2v"
  printf '\x00\x00\x01\xb7' >>"$work/big.m2v"
fi
size=$(stat -c %s "$work/big.m2v")
echo "video: $size bytes, $copies copies of a 9-second stream"

reported=$("$KELMUX" i "$work/big.m2v" | awk '/stream size/ { print $4 }')
[ "$reported" = "$size" ] || { echo "info reports $reported bytes, not $size" >&2; exit 1; }
echo "info: stream size $reported bytes"

cat >"$work/big.mux" <<MUX
zms
stream video:0
  input "$work/big.m2v"
end
end
MUX
bench_compare "info MPEG video (4.3 GB) vs cat" "$runs" \
  "$KELMUX i $work/big.m2v" "cat $work/big.m2v > /dev/null"
bench_compare "mux MPEG video (4.3 GB) vs cat" "$runs" \
  "$KELMUX m -o $work/big.mux $work/big.zms" "cat $work/big.m2v > $work/copy.bin"
rm -f "$work/copy.bin"

"$KELMUX" d -o -video:0 -d "$work" "$work/big.zms"
cmp "$work/big.m2v" "$work/big_video_0.m2v"
echo "mux: demultiplexed video identical to the input"
rm -f "$work/big_video_0.m2v"
# The last time stamps lie past 4 GiB: the program stream lasts as long as the video.
expected=$((copies * 9))
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/big.zms")
echo "mux: ffprobe duration $duration s (video $expected s)"
awk -v d="$duration" -v e="$expected" 'BEGIN { exit !(d > e - 2 && d < e + 2) }' ||
  { echo "program stream duration $duration s, not about $expected s" >&2; exit 1; }
rm -f "$work/big.zms"

if [ "${2:-}" = duv ]; then
  if [ ! -e "$work/intra.m2v" ]; then
    $ff -f lavfi -i testsrc2=size=720x576:rate=25 -vf noise=alls=12:allf=t -frames:v 40 \
      -c:v mpeg2video -g 1 -bf 0 -q:v 3 -intra_vlc 1 -f mpeg2video "$work/intra_base.m2v"
    # The DUV body is about 40 % of this input: 12 GB of video passes 4 GiB of DUV.
    base=$(stat -c %s "$work/intra_base.m2v")
    for ((i = 0; i < 12000000000 / base; i++)); do cat "$work/intra_base.m2v"; done \
      >"$work/intra.m2v"
    printf '\x00\x00\x01\xb7' >>"$work/intra.m2v"
    rm -f "$work/intra_base.m2v"
  fi
  status=0
  message=$("$KELMUX" c -o "$work/intra.m2v" "$work/intra.duv" 2>&1) || status=$?
  duv_size=$(stat -c %s "$work/intra.duv")
  echo "convert: status $status, DUV output $duv_size bytes: $message"
  [ "$status" = 255 ] && [ "$duv_size" -le "$four_gib" ] && [[ "$message" == *"file write error"* ]] ||
    { echo "convert did not stop at the DUV size limit" >&2; exit 1; }
  rm -f "$work/intra.duv"
fi
