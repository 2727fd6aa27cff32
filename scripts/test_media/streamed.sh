# A WAV file written through a pipe, as streaming tools leave it: ffmpeg
# cannot go back to fill in the sizes, so the RIFF and "data" sizes stay
# 0xFFFFFFFF. One second of 8 kHz mono 16-bit sound: 16,000 bytes of samples.
$FFMPEG -f lavfi -i sine=frequency=500:sample_rate=8000:duration=1 -c:a pcm_s16le -f wav - \
  | cat >"$OUT/streamed_8k_mono.wav"
