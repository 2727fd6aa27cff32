# Basic media every area may use ($OUT is the media folder, $FFMPEG ffmpeg quietly).
# Intra-only MPEG-2 video with the sequence end code ffmpeg leaves out.
$FFMPEG -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 10 -c:v mpeg2video -g 1 -bf 0 \
  -q:v 4 -f mpeg2video "$OUT/intra_176x144.m2v"
printf '\x00\x00\x01\xb7' >> "$OUT/intra_176x144.m2v"
# A program stream with MPEG-2 video and MPEG audio.
$FFMPEG -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 1 -c:v mpeg2video -c:a mp2 -f vob "$OUT/av.mpg"
# PCM sound.
sox -n -r 48000 -c 2 -b 16 "$OUT/sine_48k_stereo.wav" synth 1 sine 440 sine 660 gain -3
sox -n -r 22050 -c 1 -b 16 --comment "" "$OUT/sine_22k_mono.aiff" synth 0.5 sine 1000 gain -3
