#!/usr/bin/env bash
# kelmuxw's settings dialogs (Raw PCM Sample Format, Program Stream Setting,
# Stream Setting), each rendered by the window test that fills it.
set -euo pipefail
tests="$KELMUX_BUILD_DIR/tests"
"$tests/gui_raw_pcm_format_dlg_qtest" opensWithThePageSettingsInOrder
"$tests/gui_program_stream_dlg_qtest" opensWithTheScript
"$tests/gui_stream_dlg_qtest" entryShowsItsValues
