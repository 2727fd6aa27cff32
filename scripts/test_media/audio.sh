# Sound for the ADS encoder ($OUT is the media folder, $FFMPEG ffmpeg quietly).
# sox writes a comment chunk ahead of "COMM" in AIFF files unless told not to.
sox -n -r 8000 -c 1 -b 8 "$OUT/tone_8k_mono_u8.wav" synth 0.5 sine 300 gain -2
sox -n -r 11025 -c 2 -b 8 "$OUT/tone_11k_stereo_u8.wav" synth 0.5 sine 500 sine 700 gain -2
sox -n -r 32000 -c 1 -b 16 "$OUT/sweep_32k_mono.wav" synth 0.7 sine 40-12000 gain -3
sox -n -r 44100 -c 2 -b 16 --comment "" "$OUT/tone_44k_stereo.aiff" synth 0.5 sine 440 sine 550 gain -3
sox -n -r 22050 -c 1 -b 8 --comment "" "$OUT/tone_22k_mono_s8.aiff" synth 0.5 sine 900 gain -2

# A WAV file with two chunks of odd size between "fmt " and "data".
sox -n -r 16000 -c 2 -b 16 "$OUT/plain_16k_stereo.wav" synth 0.3 sine 200 sine 300 gain -3
{
  head -c 36 "$OUT/plain_16k_stereo.wav"
  printf 'LIST\x07\x00\x00\x00INFOabc\x00'
  printf 'junk\x03\x00\x00\x00xyz\x00'
  tail -c +37 "$OUT/plain_16k_stereo.wav"
} >"$OUT/odd_chunks_16k_stereo.wav"

# Raw PCM: the same sound as signed little endian, unsigned big endian and signed 8 bit.
sox "$OUT/plain_16k_stereo.wav" -t raw -e signed-integer -b 16 -L "$OUT/plain_16k_stereo_s16le.raw"
sox "$OUT/plain_16k_stereo.wav" -t raw -e unsigned-integer -b 16 -B "$OUT/plain_16k_stereo_u16be.raw"
sox "$OUT/plain_16k_stereo.wav" -t raw -e signed-integer -b 8 "$OUT/plain_16k_stereo_s8.raw"

# ADPCM quality material, 48 kHz stereo, two seconds each: a sweep, white
# noise, and a music-like mix of chords under an envelope with some noise.
sox -n -r 48000 -c 2 -b 16 "$OUT/adpcm_sweep.wav" synth 2 sine 30-16000 sine 16000-30 gain -4
sox -n -r 48000 -c 2 -b 16 "$OUT/adpcm_noise.wav" synth 2 whitenoise gain -8
$FFMPEG -f lavfi -i "aevalsrc=exprs='0.25*sin(2*PI*220*t)+0.18*sin(2*PI*277*t)*abs(sin(2*PI*1.5*t))+0.12*sin(2*PI*1320*t+3*sin(2*PI*6*t))+0.03*(random(0)-0.5)|0.25*sin(2*PI*330*t)+0.15*sin(2*PI*165*t)*abs(cos(2*PI*2*t))+0.1*sin(2*PI*2640*t)+0.03*(random(1)-0.5)':s=48000:d=2" \
  -c:a pcm_s16le "$OUT/adpcm_mix.wav"
