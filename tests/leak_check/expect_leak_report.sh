#!/usr/bin/env bash
# Runs a program that leaks on purpose under LeakSanitizer with the given
# suppressions and passes only when the leak is reported with the named
# function of ours on its stack.
#   expect_leak_report.sh PROGRAM SUPPRESSIONS FUNCTION
set -uo pipefail
program=$1 suppressions=$2 function=$3
report=$(ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
         LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0 "$program" 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "the leak went unreported (status 0):"
  echo "$report"
  exit 1
fi
if ! grep -q "ERROR: LeakSanitizer: detected memory leaks" <<<"$report" ||
   ! grep -Eq "in .*\b$function\b" <<<"$report"; then
  echo "no leak report naming $function (status $status):"
  echo "$report"
  exit 1
fi
echo "reported: $(grep -E -m1 "in .*\b$function\b" <<<"$report")"
