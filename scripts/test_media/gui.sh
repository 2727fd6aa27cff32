# Sound for kelmuxw's progress tests ($OUT is the media folder): ten minutes of
# 48 kHz stereo, long enough that its ADPCM encode takes about a second.
sox -n -r 48000 -c 2 -b 16 "$OUT/long_10min_48k_stereo.wav" synth 600 sine 220 sine 330 \
  tremolo 3 40 gain -6
