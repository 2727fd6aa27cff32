#!/usr/bin/env bash
# Makes the test media with ffmpeg, sox and GStreamer into a folder:
#   scripts/make_test_media.sh OUTDIR
# Every scripts/test_media/*.sh runs with OUT set to that folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make_test_media.sh OUTDIR}
mkdir -p "$out"
export OUT=$(cd "$out" && pwd)

# The media depend only on these scripts and the tools that write them: a
# folder made by the same ones is left as it is, so that the builds of the
# suite (release, sanitizers) can share one.
made_by=$({
  cat "$0" "$root"/scripts/test_media/*.sh
  ffmpeg -version | sed -n 1p
  sox --version
  gst-launch-1.0 --version 2>/dev/null | sed -n 1p || true
} | sha256sum | cut -c1-16)
if [ "$(cat "$OUT/.made-by" 2>/dev/null)" = "$made_by" ]; then
  exit 0
fi
rm -f "$OUT/.made-by"
export FFMPEG="ffmpeg -hide_banner -loglevel error -nostdin -y"
for script in "$root"/scripts/test_media/*.sh; do
  [ -e "$script" ] || continue
  bash -euo pipefail "$script"
done
echo "$made_by" >"$OUT/.made-by"
