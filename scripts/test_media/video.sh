# Intra-only MPEG video for the DUV converter, each closed with the sequence
# end code ffmpeg leaves out. One stream per coding choice the converter
# must carry: MPEG-1 (fine quantiser with escapes, constant rate), MPEG-2
# 4:2:0 and 4:2:2, both coefficient tables and scans, DC precision 8 to 11
# bits, linear and non-linear quantiser, progressive and interlaced frames,
# sizes from 16x16 to 720x576, coarse and fine quantisers.
intra() { # name size frames encoder options...
  local name=$1 size=$2 frames=$3
  shift 3
  $FFMPEG -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$frames" -g 1 -bf 0 "$@" \
    -f rawvideo "$OUT/duv_$name.m2v"
  printf '\x00\x00\x01\xb7' >>"$OUT/duv_$name.m2v"
}
intra m1_fine 352x288 4 -c:v mpeg1video -qmin 1 -q:v 1
intra m1_cbr 176x144 12 -c:v mpeg1video -b:v 800k -minrate 800k -maxrate 800k -bufsize 400k
intra m2_coarse 720x576 3 -c:v mpeg2video -q:v 31
intra m2_fine_dc11 320x240 3 -c:v mpeg2video -qmin 1 -q:v 1 -dc 11
intra m2_422_dc9 176x144 4 -c:v mpeg2video -pix_fmt yuv422p -q:v 3 -dc 9
intra m2_vlc1_alt 352x288 3 -c:v mpeg2video -q:v 2 -intra_vlc 1 -alternate_scan 1 -dc 10
intra m2_nonlinear 176x144 4 -c:v mpeg2video -qmax 28 -q:v 2 -non_linear_quant 1 -dc 8
intra m2_interlaced 720x576 2 -c:v mpeg2video -q:v 4 -flags +ildct+ilme -top 1 -intra_vlc 1
intra m2_tiny 16x16 5 -c:v mpeg2video -q:v 2
# The same MPEG-2 video inside a program stream.
$FFMPEG -loglevel fatal -i "$OUT/duv_m2_vlc1_alt.m2v" -c:v copy -f vob "$OUT/duv_m2_vlc1_alt.mpg"
# A stream whose second picture is a P-picture.
$FFMPEG -f lavfi -i "testsrc2=size=176x144:rate=25" -frames:v 3 -g 12 -bf 0 -c:v mpeg2video \
  -q:v 4 -f rawvideo "$OUT/duv_p_picture.m2v"
printf '\x00\x00\x01\xb7' >>"$OUT/duv_p_picture.m2v"
# Two sequences joined end to end, each closed by its end code, as edited
# material arrives: an MPEG-2 stream followed by a smaller MPEG-1 stream,
# and two MPEG-2 streams of the same size. Each second sequence starts in
# the first 65,536 bytes.
cat "$OUT/duv_m2_coarse.m2v" "$OUT/duv_m1_cbr.m2v" >"$OUT/duv_joined_sizes.m2v"
$FFMPEG -f lavfi -i "smptebars=size=176x144:rate=25" -frames:v 3 -g 1 -bf 0 -c:v mpeg2video \
  -q:v 3 -f rawvideo "$OUT/joined_part.m2v"
printf '\x00\x00\x01\xb7' >>"$OUT/joined_part.m2v"
cat "$OUT/duv_m2_nonlinear.m2v" "$OUT/joined_part.m2v" >"$OUT/duv_joined_same.m2v"
rm "$OUT/joined_part.m2v"
