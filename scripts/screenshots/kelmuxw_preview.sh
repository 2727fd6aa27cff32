#!/usr/bin/env bash
# kelmuxw's Preview window playing a movie, from its window test (run by
# scripts/screenshots.sh under Xvfb).
set -euo pipefail
"$KELMUX_BUILD_DIR/tests/gui_preview_qtest" playingShowsPause >/dev/null
