# Multiplexer inputs: MPEG-2 video with B-pictures (its VBV and rate fields
# set) and a data file of noise.
$FFMPEG -f lavfi -i testsrc=size=352x288:rate=25 -frames:v 50 -c:v mpeg2video -g 12 -bf 2 \
  -b:v 1500k -maxrate 2M -bufsize 1835008 -f mpeg2video "$OUT/mux_ibp_352x288.m2v"
$FFMPEG -f lavfi -i anoisesrc=d=1:c=white:seed=7:r=30000 -ac 1 -f s16le "$OUT/mux_data.bin"
