# Sound for Wavory's formats and conversion ($OUT is the media folder, $FFMPEG ffmpeg quietly).
mkdir -p "$OUT/wavory"
w="$OUT/wavory"
# Tones of one second and one frame at rates from 8000 to 48000 Hz, mono and
# stereo, made by sox and by ffmpeg (-bitexact: no LIST chunk before "data").
for pair in 8000:1 11025:2 22050:1 32000:2 44100:1 48000:2; do
  rate=${pair%:*} ch=${pair#*:}
  sox -r "$rate" -c "$ch" -n -b 16 "$w/sox_${rate}_${ch}.wav" synth "$((rate + 1))s" sine 440 sine 620 gain -4
done
for pair in 8000:2 16000:1 22050:2 44100:2 48000:1; do
  rate=${pair%:*} ch=${pair#*:}
  $FFMPEG -f lavfi -i "sine=frequency=440:sample_rate=$rate" -af "aformat=channel_layouts=$([ "$ch" = 1 ] && echo mono || echo stereo)" \
    -t "$(awk -v r="$rate" 'BEGIN { printf "%.9f", (r + 1) / r }')" -c:a pcm_s16le -bitexact "$w/ffmpeg_${rate}_${ch}.wav"
done
# Odd lengths in frames, stereo and mono. (A length in samples counts at the
# input's rate, so -r goes before -n.)
for n in 1 27 28 29 56 22050 22051; do
  sox -r 22050 -c 2 -n -b 16 "$w/len_${n}_2.wav" synth "${n}s" sine 300 sine 500 gain -3
  sox -r 22050 -c 1 -n -b 16 "$w/len_${n}_1.wav" synth "${n}s" sine 300 gain -3
done
# WAV files of other layouts: ffmpeg's LIST chunk between "fmt " and "data",
# 32-bit float (format tag 3), 8-bit samples; six channels, which are refused.
$FFMPEG -f lavfi -i sine=frequency=440:sample_rate=16000 -t 0.2 -c:a pcm_s16le "$w/ffmpeg_list.wav"
sox -r 16000 -c 1 -n -e floating-point -b 32 "$w/float.wav" synth 0.2 sine 440
sox -r 16000 -c 1 -n -b 8 "$w/eight_bit.wav" synth 0.2 sine 440
sox -r 16000 -c 6 -n -b 16 "$w/six_channels.wav" synth 0.2 sine 440
# Round-trip material at 44100 Hz: a sweep and white noise, mono and stereo.
sox -r 44100 -c 1 -n -b 16 "$w/sweep_mono.wav" synth 2 sine 30-16000 gain -4
sox -r 44100 -c 2 -n -b 16 "$w/sweep_stereo.wav" synth 2 sine 30-16000 sine 16000-30 gain -4
sox -r 44100 -c 1 -n -b 16 "$w/noise_mono.wav" synth 2 whitenoise gain -8
sox -r 44100 -c 2 -n -b 16 "$w/noise_stereo.wav" synth 2 whitenoise gain -8
