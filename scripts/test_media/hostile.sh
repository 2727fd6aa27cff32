# Video as ffmpeg writes it by default and a single large picture, for the
# multiplexer's rate and time-stamp cases.
# No -maxrate: bit_rate_value is all ones, and no sequence end code follows.
$FFMPEG -f lavfi -i testsrc=size=352x288:rate=25 -t 2 -f mpeg2video \
  "$OUT/hostile_ffmpeg_default.m2v"
# One intra picture of noise, larger than 64 KiB.
$FFMPEG -f lavfi -i "nullsrc=size=352x288:rate=25,geq=random(1)*255:128:128" -frames:v 1 \
  -q:v 3 -f mpeg2video "$OUT/hostile_one_picture.m2v"
