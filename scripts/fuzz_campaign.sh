#!/usr/bin/env bash
# A long fuzzing campaign: every libFuzzer target of fuzz/ at once, each for
# the given time, growing its own corpus in build-fuzz/campaign/<target>/ from
# the committed seeds. Prints each target's runs and coverage; a crash fails
# the campaign and leaves its input in build-fuzz/findings/.
#   scripts/fuzz_campaign.sh [seconds per target, default 600]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}

bash "$root/scripts/build.sh" fuzz >/dev/null
bin="$root/build-fuzz/fuzz"
findings="$root/build-fuzz/findings"
mkdir -p "$findings"
pids=() names=()
for f in "$root"/fuzz/*_fuzz.cpp; do
  t=$(basename "$f" .cpp)
  corpus="$root/build-fuzz/campaign/$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  ASAN_OPTIONS=detect_leaks=1 "$bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/$t-" -print_final_stats=1 "$corpus" "${seeds[@]}" \
    >"$findings/$t.campaign.log" 2>&1 &
  pids+=($!)
  names+=("$t")
done
status=0
for i in "${!pids[@]}"; do
  t=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$findings/$t.campaign.log" | grep -oE '[0-9]+$')
    cov=$(grep -oE 'cov: [0-9]+' "$findings/$t.campaign.log" | tail -n 1)
    printf '%-28s %12s runs  %s  corpus %s files\n' "$t" "$runs" "$cov" \
      "$(ls "$root/build-fuzz/campaign/$t" | wc -l)"
  else
    echo "$t FAILED:" >&2
    tail -n 30 "$findings/$t.campaign.log" >&2
    status=1
  fi
done
exit $status
