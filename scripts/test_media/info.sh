# WAV and AIFF files for the information reports, made by sox and ffmpeg.
sox -n --comment "" -r 22050 -c 1 -b 16 "$OUT/info_sox_22k_mono.aiff" synth 0.77 sine 1000 gain -3
sox -n -r 11025 -c 1 -b 8 "$OUT/info_sox_11k_8bit.wav" synth 1.234 sine 700 gain -3
$FFMPEG -f lavfi -i sine=frequency=500:sample_rate=32000 -t 1.3 -ac 2 -c:a pcm_s16be \
  -f aiff "$OUT/info_ffmpeg_32k_stereo.aiff"
$FFMPEG -f lavfi -i sine=frequency=500:sample_rate=44100 -t 2.37 -ac 2 -fflags +bitexact \
  -c:a pcm_s16le "$OUT/info_ffmpeg_44k_stereo.wav"
# Twenty minutes and 0.37 seconds of 48 kHz silence. Its samples are all zero
# bytes, so cutting the file back to its header and growing it again leaves
# the same bytes in a sparse file that takes almost no disk space.
long="$OUT/info_20min_48k.wav"
sox -n -r 48000 -c 1 -b 16 "$long" trim 0 1200.37
size=$(stat -c %s "$long")
truncate -s 44 "$long"
truncate -s "$size" "$long"
