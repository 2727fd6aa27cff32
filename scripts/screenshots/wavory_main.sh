#!/usr/bin/env bash
# Wavory's main window with a ZMS file of two streams open, its fields locked
# (at 100 % and at 200 % scale, to show that nothing clips), the same window
# while it plays and while it is paused (on the test audio device), and the
# command-line help,
# rendered by their window tests.
set -euo pipefail
build=${KELMUX_BUILD_DIR:?}
shots=${KELMUX_SCREENSHOT_DIR:?}

"$build/tests/wavory_main_window_qtest" screenshot
"$build/tests/wavory_main_window_playback_qtest" \
  time_follows_the_samples_played_and_stop_gives_the_window_back space_pauses_and_arrows_seek
"$build/tests/wavory_command_line_qtest" help_dialog_lists_the_options

scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
KELMUX_SCREENSHOT_DIR=$scaled QT_SCALE_FACTOR=2 "$build/tests/wavory_main_window_qtest" screenshot
mv "$scaled/wavory_main.png" "$shots/wavory_main_2x.png"
