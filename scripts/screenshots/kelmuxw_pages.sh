#!/usr/bin/env bash
# kelmuxw's five work pages with real content: each list page with a few
# files, the Info page with a ZMS report and with a DUV report and its first
# picture, rendered by their window test (run by scripts/screenshots.sh under
# Xvfb); every page once more at twice the size (QT_SCALE_FACTOR=2).
set -euo pipefail
tests=$KELMUX_BUILD_DIR/tests
"$tests/gui_page_layout_qtest" >/dev/null
scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
KELMUX_SCREENSHOT_DIR=$scaled QT_SCALE_FACTOR=2 "$tests/gui_page_layout_qtest" >/dev/null
for shot in "$scaled"/kelmuxw_*.png; do
  name=$(basename "$shot" .png)
  mv "$shot" "$KELMUX_SCREENSHOT_DIR/${name}_2x.png"
done
