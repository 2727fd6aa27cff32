# Intra-only MPEG video as encoders write it, without the sequence end code
# they leave out: a spread of what the converter must take whole. MPEG-1 and
# MPEG-2; sizes from 16x16 to 720x576; frame rates from 23.976 to 59.94;
# quantisers from 1 to 31; both coefficient tables and scans; DC precision 8
# to 11 bits; the non-linear quantiser scale; interlaced frames; 4:2:2; intra
# matrices of their own (flat, and twice the default one); program streams
# as -f vob and -f dvd write them; and GStreamer's mpeg2enc with its two
# other matrices when its plugin is installed. Short clips keep it small.
written() { # name size rate frames encoder options...
  local name=$1 size=$2 rate=$3 frames=$4
  shift 4
  $FFMPEG -f lavfi -i "testsrc2=size=$size:rate=$rate" -frames:v "$frames" -g 1 -bf 0 "$@" \
    "$OUT/written_$name"
}
written m1_16x16.m1v 16x16 25 3 -c:v mpeg1video -q:v 1 -f mpeg1video
written m1_352x240_29.97.m1v 352x240 30000/1001 2 -c:v mpeg1video -q:v 6 -f mpeg1video
written m2_720x576_q31.m2v 720x576 25 2 -c:v mpeg2video -q:v 31 -f mpeg2video
written m2_320x240_23.976_q1_dc11.m2v 320x240 24000/1001 2 -c:v mpeg2video -qmin 1 -q:v 1 \
  -dc 11 -f mpeg2video
written m2_176x144_59.94_vlc1_alt_dc10.m2v 176x144 60000/1001 3 -c:v mpeg2video -q:v 3 \
  -intra_vlc 1 -alternate_scan 1 -dc 10 -f mpeg2video
written m2_208x160_nonlinear_dc9.m2v 208x160 30 3 -c:v mpeg2video -qmax 28 -q:v 8 \
  -non_linear_quant 1 -dc 9 -f mpeg2video
written m2_352x288_interlaced.m2v 352x288 50 2 -c:v mpeg2video -q:v 4 -flags +ildct+ilme \
  -top 1 -f mpeg2video
written m2_176x144_422_dc8.m2v 176x144 24 3 -c:v mpeg2video -pix_fmt yuv422p -q:v 2 -dc 8 \
  -f mpeg2video
# Intra matrices of their own: flat, and twice the default one (raster order).
flat=$(printf '16,%.0s' $(seq 63))16
default="8,16,19,22,26,27,29,34,16,16,22,24,27,29,34,37,19,22,26,27,29,34,34,38,22,22,26,27,29,\
34,37,40,22,26,27,29,32,35,40,48,26,27,29,32,35,40,48,58,26,27,29,34,38,46,56,69,27,29,35,38,46,\
56,69,83"
double=$(echo "$default" | tr ',' '\n' | awk '{ printf "%s%d", (NR > 1 ? "," : ""), 2 * $1 }')
written m2_matrix_flat.m2v 176x144 25 3 -c:v mpeg2video -q:v 2 -intra_matrix "$flat" \
  -f mpeg2video
written m2_matrix_double.m2v 176x144 25 3 -c:v mpeg2video -q:v 2 -intra_matrix "$double" \
  -f mpeg2video
written m1_matrix_double.m1v 176x144 25 3 -c:v mpeg1video -q:v 2 -intra_matrix "$double" \
  -f mpeg1video
written m2_422_matrix_flat.m2v 176x144 25 2 -c:v mpeg2video -pix_fmt yuv422p -q:v 2 \
  -intra_matrix "$flat" -f mpeg2video
# Program streams.
written m2_vob.mpg 176x144 25 3 -c:v mpeg2video -q:v 3 -f vob
written m2_dvd.mpg 352x288 25 2 -c:v mpeg2video -q:v 5 -f dvd
# GStreamer's mpeg2enc: its default matrix and its two others.
if gst-inspect-1.0 mpeg2enc >/dev/null 2>&1; then
  for matrix in 0 1 2; do
    gst-launch-1.0 -q videotestsrc num-buffers=3 pattern=smpte ! \
      video/x-raw,width=176,height=144,framerate=25/1,format=I420 ! \
      mpeg2enc format=0 min-gop-size=1 max-gop-size=1 quant-matrix=$matrix ! \
      filesink location="$OUT/written_gst_matrix_$matrix.m2v" >/dev/null
  done
fi
