# Shared benchmark helpers; source this file from bench/<area>.sh.
#
#   bench_compare LABEL RUNS "our command" "reference command"
# runs both commands RUNS times, alternating, each under /usr/bin/time, and
# prints the median wall time and the peak memory of each and the ratio of the
# medians (ours / reference). With BENCH_MARKDOWN=1 it prints a table row.
# Commands run through `sh -c "exec ..."` so the peak memory is the command's own;
# the wall time includes that shell's start, the same for both sides.

BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_WORK=${BENCH_WORK:-$BENCH_ROOT/bench/work}
KELMUX=${KELMUX:-$BENCH_ROOT/build/console/kelmux}
mkdir -p "$BENCH_WORK"

bench_require_build() {
  [ -x "$KELMUX" ] || bash "$BENCH_ROOT/scripts/build.sh" release kelmux >/dev/null
}

# median of the numbers on standard input
bench_median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# one timed run: prints "seconds kib" (wall time to the millisecond)
bench_time_once() {
  local out start end
  out=$(mktemp)
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%M" -o "$out" sh -c "exec $1" >/dev/null 2>"$out.err"; then
    echo "benchmark command failed: $1" >&2
    cat "$out.err" >&2
    rm -f "$out" "$out.err"
    return 1
  fi
  end=$(date +%s%N)
  printf '%s %s\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')" \
    "$(tail -n 1 "$out")"
  rm -f "$out" "$out.err"
}

bench_compare() {
  local label=$1 runs=$2 ours=$3 ref=$4
  local ours_times=() ref_times=() ours_mem=0 ref_mem=0 t m i
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(bench_time_once "$ours") || return 1
    ours_times+=("$t")
    ((m > ours_mem)) && ours_mem=$m
    read -r t m < <(bench_time_once "$ref") || return 1
    ref_times+=("$t")
    ((m > ref_mem)) && ref_mem=$m
  done
  local ours_med ref_med ratio
  ours_med=$(printf '%s\n' "${ours_times[@]}" | bench_median)
  ref_med=$(printf '%s\n' "${ref_times[@]}" | bench_median)
  ratio=$(awk -v a="$ours_med" -v b="$ref_med" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }')
  if [ "${BENCH_MARKDOWN:-0}" = 1 ]; then
    printf '| %s | %.3f s | %d KiB | %.3f s | %d KiB | %s |\n' \
      "$label" "$ours_med" "$ours_mem" "$ref_med" "$ref_mem" "$ratio"
  else
    printf '%-34s ours %8.3f s %8d KiB | reference %8.3f s %8d KiB | ratio %s\n' \
      "$label" "$ours_med" "$ours_mem" "$ref_med" "$ref_mem" "$ratio"
  fi
}
