#!/usr/bin/env bash
# Wavory's options window (at 100 % and at 200 % scale, to show that nothing
# clips) and its progress window, rendered by their window tests.
set -euo pipefail
build=${KELMUX_BUILD_DIR:?}
shots=${KELMUX_SCREENSHOT_DIR:?}

"$build/tests/wavory_options_window_qtest" opens_with_the_settings_it_was_given
"$build/tests/wavory_message_boxes_qtest" progress_window_shows_caption_and_percent

scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
KELMUX_SCREENSHOT_DIR=$scaled QT_SCALE_FACTOR=2 "$build/tests/wavory_options_window_qtest" opens_with_the_settings_it_was_given
mv "$scaled/wavory_options.png" "$shots/wavory_options_2x.png"
