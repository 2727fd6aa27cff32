# MPEG-1 and MPEG-2 video streams for the video checker: with and without
# B-pictures, several frame rates, sizes and bit rates.
src="-f lavfi -i testsrc"
# MPEG-1 352x240 at 29.97 with P- and B-pictures, a fixed rate and buffer.
$FFMPEG $src=size=352x240:rate=30000/1001 -frames:v 30 -c:v mpeg1video -g 12 -bf 2 \
  -b:v 1200k -maxrate 1200k -minrate 1200k -bufsize 327680 -f mpeg1video "$OUT/mpeg1_352x240_bframes.m1v"
# MPEG-2 720x576 at 25, intra only (Main profile, Main level), closed by a sequence end code.
$FFMPEG $src=size=720x576:rate=25 -frames:v 6 -c:v mpeg2video -g 1 -bf 0 -b:v 8M \
  -maxrate 8M -bufsize 1835008 -f mpeg2video "$OUT/mpeg2_720x576_intra.m2v"
# MPEG-2 at 23.976 with two B-pictures between references, several GOPs.
$FFMPEG $src=size=320x240:rate=24000/1001 -frames:v 40 -c:v mpeg2video -g 15 -bf 2 \
  -b:v 900k -maxrate 1500k -bufsize 500k -f mpeg2video "$OUT/mpeg2_320x240_bframes.m2v"
# MPEG-2 at 59.94 with P-pictures only.
$FFMPEG $src=size=176x144:rate=60000/1001 -frames:v 24 -c:v mpeg2video -g 8 -bf 0 \
  -b:v 400k -f mpeg2video "$OUT/mpeg2_176x144_p.m2v"
# MPEG-2 at 50 whose height is no multiple of 16.
$FFMPEG $src=size=320x200:rate=50 -frames:v 12 -c:v mpeg2video -g 6 -bf 1 \
  -b:v 600k -f mpeg2video "$OUT/mpeg2_320x200_bframes.m2v"
# ffmpeg leaves the sequence end code out; three streams get one.
for f in mpeg1_352x240_bframes.m1v mpeg2_720x576_intra.m2v mpeg2_320x200_bframes.m2v; do
  printf '\x00\x00\x01\xb7' >> "$OUT/$f"
done
