#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for a while.
#   scripts/run_fuzz.sh [seconds per target] [target...]
# Seeds come from fuzz/corpus/<target>/; new inputs go to a scratch corpus so
# the committed seeds stay as they are. A crash fails the run and leaves its
# input in build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
shift || true

bash "$root/scripts/build.sh" fuzz
bin="$root/build-fuzz/fuzz"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*_fuzz.cpp; do
    [ -e "$f" ] || continue
    targets+=("$(basename "$f" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets yet"
  exit 0
fi

findings="$root/build-fuzz/findings"
mkdir -p "$findings"

# One target for the given time in a scratch corpus; its output goes to its log.
fuzz_one() {
  local t=$1 work seeds=() status=0
  work=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  ASAN_OPTIONS=detect_leaks=1 "$bin/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/$t-" -print_final_stats=0 \
    "$work" "${seeds[@]}" >"$findings/$t.log" 2>&1 || status=$?
  rm -rf "$work"
  return $status
}

# As many targets at a time as there are processors; each reports when done.
failed=()
report() {
  local t=$1 status=$2
  echo "-- $t (${seconds}s)"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$findings/$t.log"
    failed+=("$t")
  else
    grep -E '^(#[0-9]+ +DONE|Done)' "$findings/$t.log" | tail -n 1 || true
  fi
}
declare -A pids
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  pids[$!]=$t
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    status=0
    wait -n -p done_pid "${!pids[@]}" || status=$?
    report "${pids[$done_pid]}" "$status"
    unset "pids[$done_pid]"
  fi
done
for pid in "${!pids[@]}"; do
  status=0
  wait "$pid" || status=$?
  report "${pids[$pid]}" "$status"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}" >&2
  exit 1
fi
echo "all fuzz targets ran clean"
