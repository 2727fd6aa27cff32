#!/usr/bin/env bash
# The main job: builds kelmux and runs it on the bundled samples.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" release kelmux
kelmux="$root/build/console/kelmux"

echo "== kelmux help"
"$kelmux" h
for command in info convert encode mux demux; do
  echo
  "$kelmux" h "$command" | tail -n +3
done
