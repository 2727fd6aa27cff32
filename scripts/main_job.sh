#!/usr/bin/env bash
# The main job: builds kelmux and wavory and runs the whole chain on the
# bundled samples: encode two sounds to ADS, convert MPEG video to DUV,
# multiplex everything into a ZMS movie, demultiplex it again, report on every
# output, and check that the demultiplexed streams equal what went in; then
# wavory, without a display, converts the ADPCM ADS back to WAV, which must
# keep the source's length to the block and its sound within the codec's
# error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
samples="$root/samples"

bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" release kelmux wavory
kelmux="$root/build/console/kelmux"
wavory="$root/build/player/ui/wavory"

out="$root/build/main-job"
rm -rf "$out"
mkdir -p "$out/demux"
step() { printf '\n== %s\n' "$*"; }

step "encode music.wav to a 4-bit ADPCM ADS file"
"$kelmux" e -v -a -d "$out" "$samples/music.wav"
step "encode chime.aiff to a 16-bit PCM ADS file"
"$kelmux" e -v -d "$out" "$samples/chime.aiff"
step "convert the intra-only MPEG-2 stream intro.m2v to DUV"
"$kelmux" c -v -d "$out" "$samples/intro.m2v"

step "write the mux file"
cat >"$out/movie.mux" <<MUX
# MPEG video, DUV video, ADPCM and PCM sound and a data stream in one movie
zms
	stream video:0
		input "$samples/bars.m2v"
	end
	stream duv:0
		input "$out/intro.duv"
		rate 300000
	end
	stream adpcm:0
		input "$out/music.ads"
	end
	stream pcm:1
		input "$out/chime.ads"
	end
	stream data:0
		input "$samples/subtitles.dat"
		rate 2000
	end
end
MUX
cat "$out/movie.mux"

step "multiplex movie.zms"
"$kelmux" m -v -d "$out" "$out/movie.mux"
step "demultiplex movie.zms"
"$kelmux" d -v -d "$out/demux" "$out/movie.zms"

for f in "$out"/music.ads "$out"/chime.ads "$out"/intro.duv "$out"/movie.zms "$samples"/bars.m2v \
         "$samples"/music.wav "$samples"/chime.aiff; do
  step "info $(basename "$f")"
  "$kelmux" i "$f"
done

step "check the round trip"
check() {
  if cmp -s "$1" "$2"; then
    printf 'same bytes: %-28s = %s\n' "$(basename "$1")" "${2#"$root"/}"
  else
    echo "DIFFERENT: $1 and $2" >&2
    exit 1
  fi
}
check "$out/demux/movie_video_0.m2v" "$samples/bars.m2v"
check "$out/demux/movie_duv_0.duv" "$out/intro.duv"
check "$out/demux/movie_lom_0.ads" "$out/music.ads"
check "$out/demux/movie_pcm_1.ads" "$out/chime.ads"
check "$out/demux/movie_data_0.dat" "$samples/subtitles.dat"

step "wavory: convert music.ads back to WAV (music_back.wav)"
# Wavory keeps its options under XDG_CONFIG_HOME: a scratch one here, so the
# job leaves the user's own settings alone.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
XDG_CONFIG_HOME="$scratch" XDG_RUNTIME_DIR="$scratch" \
  "$wavory" -platform offscreen "$out/music.ads" "$out/music_back.wav" /OTWAVU
# music.wav is two plucked notes, a tonal sound like the sine sweep of the
# codec's round-trip tests, whose floor is 30 dB (noise has 21 dB).
"$root/scripts/round_trip_check.py" "$samples/music.wav" "$out/music_back.wav" 30

printf '\nThe outputs are in %s (music_back.wav is wavory'"'"'s WAV of music.ads);\n' "$out"
printf 'the programs are %s and %s.\n' "${kelmux#"$root"/}" "${wavory#"$root"/}"
