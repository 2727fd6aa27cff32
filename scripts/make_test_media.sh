#!/usr/bin/env bash
# Regenerates the test media with ffmpeg and sox into a folder:
#   scripts/make_test_media.sh OUTDIR
# Every scripts/test_media/*.sh runs with OUT set to that folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make_test_media.sh OUTDIR}
mkdir -p "$out"
export OUT=$(cd "$out" && pwd)
export FFMPEG="ffmpeg -hide_banner -loglevel error -nostdin -y"
for script in "$root"/scripts/test_media/*.sh; do
  [ -e "$script" ] || continue
  bash -euo pipefail "$script"
done
