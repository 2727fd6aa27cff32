# WAV and AIFF files as sox, ffmpeg and GStreamer write them by default, in
# every sample format and chunk layout they use, plus a few hand-built
# layouts; about 0.2 s each ($OUT is the media folder, $FFMPEG ffmpeg quietly).
sox() { command sox -V1 "$@"; } # errors only: loud noise clips, as wanted
l="$OUT/layouts"
rm -rf "$l"
mkdir -p "$l"

# sox: WAVE_FORMAT_EXTENSIBLE above 16 bits unless the type is wavpcm, float
# with an 18-byte fmt chunk and a fact chunk, a comment chunk before "COMM"
# in AIFF, AIFF-C 'NONE' and 'fl32'. Noise under a tone rounds every way.
tone() { echo synth 0.2 whitenoise sine "$1" gain -4; }
sox -n -r 8000 -c 1 -b 8 "$l/sox_u8_8k_mono.wav" $(tone 300)
sox -n -r 44100 -c 2 -b 24 "$l/sox_s24_44k_stereo.wav" $(tone 440)
sox -n -r 22050 -c 2 -b 24 -t wavpcm "$l/sox_s24_22k_stereo_wavpcm.wav" $(tone 500)
sox -n -r 48000 -c 1 -b 32 "$l/sox_s32_48k_mono.wav" $(tone 600)
sox -n -r 32000 -c 2 -e floating-point -b 32 "$l/sox_f32_32k_stereo.wav" $(tone 700)
sox -n -r 16000 -c 1 -e floating-point -b 64 "$l/sox_f64_16k_mono.wav" $(tone 800)
sox -n -r 96000 -c 2 -b 16 "$l/sox_s16_96k_stereo.wav" $(tone 900)
sox -n -r 11025 -c 2 -b 16 -t wav - $(tone 1000) 2>/dev/null | cat >"$l/sox_s16_11k_stereo_piped.wav"
sox -n -r 44100 -c 2 -b 16 "$l/sox_s16_44k_stereo.aiff" $(tone 440)
sox -n -r 48000 -c 1 -b 24 "$l/sox_s24_48k_mono.aiff" $(tone 550)
sox -n -r 22050 -c 1 -b 8 "$l/sox_s8_22k_mono.aiff" $(tone 660)
sox -n -r 32000 -c 2 -b 16 "$l/sox_s16_32k_stereo.aifc" $(tone 770)
sox -n -r 44100 -c 1 -e floating-point -b 32 "$l/sox_f32_44k_mono.aifc" $(tone 880)
sox -n -r 44100 -c 6 -b 16 "$l/sox_s16_44k_6ch.wav" $(tone 440)

# ffmpeg: a LIST chunk between "fmt " and "data", WAVE_FORMAT_EXTENSIBLE
# above 16 bits and above 48 kHz, JUNK (-rf64 auto) and bext chunks, sizes of
# 0xFFFFFFFF when written to a pipe; AIFF, AIFF-C 'fl32', 'fl64' and 'sowt'.
# The float tone reaches 1.3: its peaks clip.
src() { echo -f lavfi -i "aevalsrc=exprs=$1*sin(2*PI*440*t)+0.1*(random(0)-0.5):s=$2:d=0.2"; }
ffwav() { # amplitude rate channels codec name [options]
  $FFMPEG $(src "$1" "$2") -ac "$3" -c:a "$4" "${@:6}" "$l/$5"
}
ffwav 0.8 44100 2 pcm_s16le ffmpeg_s16_44k_stereo.wav
ffwav 0.8 48000 2 pcm_s24le ffmpeg_s24_48k_stereo.wav
ffwav 0.8 22050 1 pcm_s32le ffmpeg_s32_22k_mono.wav
ffwav 1.3 44100 2 pcm_f32le ffmpeg_f32_44k_stereo_clipping.wav
ffwav 0.8 8000 1 pcm_f64le ffmpeg_f64_8k_mono.wav
ffwav 0.8 11025 1 pcm_u8 ffmpeg_u8_11k_mono.wav
ffwav 0.8 96000 2 pcm_s16le ffmpeg_s16_96k_stereo.wav
ffwav 0.8 16000 1 pcm_s16le ffmpeg_s16_16k_mono_rf64.wav -rf64 auto
ffwav 0.8 32000 1 pcm_s16le ffmpeg_s16_32k_mono_bext.wav -write_bext 1
ffwav 0.8 44100 6 pcm_s16le ffmpeg_s16_44k_6ch.wav
$FFMPEG $(src 0.8 22050) -ac 2 -c:a pcm_s16le -f wav - | cat >"$l/ffmpeg_s16_22k_stereo_piped.wav"
ffwav 0.8 44100 2 pcm_s16be ffmpeg_s16_44k_stereo.aiff
ffwav 0.8 32000 1 pcm_s24be ffmpeg_s24_32k_mono.aiff
ffwav 0.8 48000 2 pcm_f32be ffmpeg_f32_48k_stereo.aiff
ffwav 0.8 16000 1 pcm_f64be ffmpeg_f64_16k_mono.aiff
ffwav 0.8 22050 2 pcm_s16le ffmpeg_s16_22k_stereo_sowt.aiff

# GStreamer (when installed): wavenc and aiffmux with their defaults.
if command -v gst-launch-1.0 >/dev/null; then
  gst() { # format rate channels muxer name
    gst-launch-1.0 -q audiotestsrc num-buffers=4 samplesperbuffer="$(($2 / 20))" wave=sine \
      volume=0.9 ! "audio/x-raw,format=$1,rate=$2,channels=$3" ! "$4" ! filesink location="$l/$5"
  }
  gst S16LE 44100 2 wavenc gst_s16_44k_stereo.wav
  gst S24LE 48000 2 wavenc gst_s24_48k_stereo.wav
  gst S32LE 22050 1 wavenc gst_s32_22k_mono.wav
  gst F32LE 32000 2 wavenc gst_f32_32k_stereo.wav
  gst F64LE 16000 1 wavenc gst_f64_16k_mono.wav
  gst U8 8000 1 wavenc gst_u8_8k_mono.wav
  gst S16BE 44100 2 aiffmux gst_s16_44k_stereo.aiff
  gst S24BE 22050 1 aiffmux gst_s24_22k_mono.aiff
fi

# Hand-built from a plain 16-bit file (fmt at 12, "data" at 36): LIST before
# an 18-byte fmt chunk, a cue chunk and one of odd size before "data", a
# chunk after the data; and the data declared past the end of the file.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
base="$l/base.wav"
sox -n -r 22050 -c 2 -b 16 -t wavpcm "$base" $(tone 350)
{
  printf 'RIFF'; le32 0; printf 'WAVE'
  printf 'LIST\x04\x00\x00\x00INFO'
  printf 'fmt \x12\x00\x00\x00'; head -c 36 "$base" | tail -c 16; printf '\x00\x00'
  printf 'cue \x04\x00\x00\x00\x00\x00\x00\x00'
  printf 'odd \x03\x00\x00\x00abc\x00'
  tail -c +37 "$base"
  printf 'LIST\x04\x00\x00\x00INFO'
} >"$l/hand_chunks_around_fmt_and_data.wav"
{
  head -c 40 "$base"; le32 $(($(stat -c %s "$base") * 2)); tail -c +45 "$base"
} >"$l/hand_data_past_the_end.wav"
for f in "$l"/hand_*.wav; do
  size=$(($(stat -c %s "$f") - 8))
  { head -c 4 "$f"; le32 "$size"; tail -c +9 "$f"; } >"$f.tmp" && mv "$f.tmp" "$f"
done
rm -f "$base"
