# Sound for kelmuxw's progress tests ($OUT is the media folder): ten minutes of
# 48 kHz stereo, long enough that its ADPCM encode takes about a second.
sox -n -r 48000 -c 2 -b 16 "$OUT/long_10min_48k_stereo.wav" synth 600 sine 220 sine 330 \
  tremolo 3 40 gain -6
# For kelmuxw's Preview: three seconds of intra-only video (75 small pictures)
# and of sound, 48 kHz stereo and 22.05 kHz mono, to be muxed into a movie.
$FFMPEG -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 75 -c:v mpeg2video -g 1 -bf 0 \
  -q:v 4 -f mpeg2video "$OUT/preview_64x48_3s.m2v"
printf '\x00\x00\x01\xb7' >> "$OUT/preview_64x48_3s.m2v"
sox -n -r 48000 -c 2 -b 16 "$OUT/preview_3s_48k_stereo.wav" synth 3 sine 440
sox -n -r 22050 -c 1 -b 16 "$OUT/preview_3s_22k_mono.wav" synth 3 sine 660
