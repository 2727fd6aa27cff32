# Intra-only MPEG-2 streams for the DUV decoder beyond the converter's set:
# interlaced 176x144 (coded as 160 lines, a row of macroblocks below the
# picture), 4:2:2 with field DCT, and several slices per macroblock row. Each
# gets the sequence end code ffmpeg leaves out.
intra() { # name, encoder options...
  local name=$1
  shift
  $FFMPEG -f lavfi -i "testsrc2=size=176x144:rate=25" -frames:v 3 -g 1 -bf 0 -c:v mpeg2video "$@" \
    -f mpeg2video "$OUT/$name"
  printf '\x00\x00\x01\xb7' >>"$OUT/$name"
}
intra duvview_field_dct.m2v -q:v 2 -flags +ildct+ilme -top 1
intra duvview_422_field_dct.m2v -pix_fmt yuv422p -q:v 2 -flags +ildct+ilme
intra duvview_slices.m2v -q:v 4 -slices 9
# An intra-only stream with its own intra quantiser matrix, left as ffmpeg
# writes it: without the sequence end code.
$FFMPEG -f lavfi -i "testsrc2=size=176x144:rate=25" -frames:v 3 -g 1 -bf 0 -c:v mpeg2video -q:v 4 \
  -intra_matrix "$(seq -s, 8 71)" -f mpeg2video "$OUT/duvview_intra_matrix.m2v"
# Sequences of different intra matrices joined end to end, both ways round:
# the default matrix, then the stream's own (which ends without end code),
# and the stream's own closed by an end code, then the default.
cat "$OUT/duvview_slices.m2v" "$OUT/duvview_intra_matrix.m2v" >"$OUT/duvview_joined_matrices.m2v"
{
  cat "$OUT/duvview_intra_matrix.m2v"
  printf '\x00\x00\x01\xb7'
  cat "$OUT/duvview_slices.m2v"
} >"$OUT/duvview_joined_matrices_back.m2v"
