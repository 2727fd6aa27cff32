#!/usr/bin/env bash
# Renders every window's screenshot on a real X server (Xvfb) into
# docs/screenshots/. Each scripts/screenshots/<name>.sh renders its own
# windows; they run with KELMUX_SCREENSHOT_DIR set, which makes the window
# tests save what they show (save_screenshot in tests/support/qt_test_main.h),
# and KELMUX_SCREENSHOT_HOME, the fixed folder that each window test makes
# afresh as its user's home and current folder, so the windows show plain
# paths such as /tmp/qel/Movies/intro.zms.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" release
export KELMUX_SCREENSHOT_DIR="$root/docs/screenshots"
export KELMUX_BUILD_DIR="$root/build"
export KELMUX_SCREENSHOT_HOME=/tmp/qel
export QT_QPA_PLATFORM=xcb
mkdir -p "$KELMUX_SCREENSHOT_DIR"
shopt -s nullglob
for piece in "$root"/scripts/screenshots/*.sh; do
  echo "-- $(basename "$piece" .sh)"
  rm -rf "$KELMUX_SCREENSHOT_HOME" # left over by a test that crashed
  xvfb-run -a -s "-screen 0 1600x1200x24" bash "$piece"
done
echo "screenshots in $KELMUX_SCREENSHOT_DIR"
