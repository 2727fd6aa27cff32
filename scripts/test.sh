#!/usr/bin/env bash
# Builds and runs every test: the suite, the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, then every fuzz target briefly (FUZZ_SECONDS each, 5 by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Twice as many tests as processors: many of them spend their time waiting on
# a sound server, a display or a child program.
test_jobs=$((jobs * 2))

bash "$root/scripts/deps.sh"

echo "== test suite (g++, release)"
bash "$root/scripts/build.sh" release
ctest --test-dir "$root/build" --output-on-failure -j "$test_jobs"

echo "== test suite (AddressSanitizer + UndefinedBehaviorSanitizer)"
bash "$root/scripts/build.sh" sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$test_jobs"

echo "== fuzz targets (clang, libFuzzer)"
bash "$root/scripts/run_fuzz.sh" "${FUZZ_SECONDS:-5}"
