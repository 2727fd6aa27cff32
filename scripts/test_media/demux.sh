# Program streams for the demultiplexer, each with the elementary streams
# ffmpeg itself extracts by stream copy, named <stream>_<stream id>.es.
# Two video and two audio streams (MPEG-2 video, MPEG audio).
$FFMPEG -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i testsrc2=size=160x120:rate=25 \
  -f lavfi -i sine=frequency=440:sample_rate=48000 -f lavfi -i sine=frequency=880:sample_rate=44100 \
  -map 0:v -map 1:v -map 2:a -map 3:a -t 3 -c:v mpeg2video -c:a mp2 -f vob "$OUT/demux_2v2a.mpg"
# DVD layout: navigation packets of private stream 2 (about 1,000 bytes each).
$FFMPEG -f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 2 -c:v mpeg2video -g 12 -c:a mp2 -f dvd "$OUT/demux_dvd.mpg"

extract() {
  local name=$1
  shift
  for id in "$@"; do
    case $id in
    e*) format=mpeg2video ;;
    c*) format=mp2 ;;
    esac
    $FFMPEG -i "$OUT/$name.mpg" -map "0:i:0x1$id" -c copy -f "$format" "$OUT/${name}_$id.es"
  done
}
extract demux_2v2a e0 e1 c0 c1
extract demux_dvd e0 c0
extract av e0 c0
