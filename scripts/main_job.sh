#!/usr/bin/env bash
# The main job: builds kelmux and runs the whole chain on the bundled samples:
# encode two sounds to ADS, convert MPEG video to DUV, multiplex everything
# into a ZMS movie, demultiplex it again, report on every output, and check
# that the demultiplexed streams equal what went in.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
samples="$root/samples"

bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" release kelmux
kelmux="$root/build/console/kelmux"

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

printf '\nThe outputs are in %s\n' "$out"
