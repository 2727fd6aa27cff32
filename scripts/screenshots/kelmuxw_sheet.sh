# kelmuxw's main sheet, its progress dialog during a real ADPCM encode and
# the Result dialog after it,
# at normal size and at twice the size (QT_SCALE_FACTOR=2), from the window
# tests (run by scripts/screenshots.sh under Xvfb).
set -euo pipefail
tests=$KELMUX_BUILD_DIR/tests
shoot() {
  "$tests/gui_main_sheet_qtest" storedSettingsShowOnEveryListPage >/dev/null
  "$tests/gui_progress_qtest" cancelDuringTheSecondFileOfARealEncode >/dev/null
}
shoot
scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
KELMUX_SCREENSHOT_DIR=$scaled QT_SCALE_FACTOR=2 shoot
for name in kelmuxw_sheet kelmuxw_progress kelmuxw_result; do
  mv "$scaled/$name.png" "$KELMUX_SCREENSHOT_DIR/${name}_2x.png"
done
