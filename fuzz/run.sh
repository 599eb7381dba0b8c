#!/bin/sh
# Runs one fuzz target for a bounded time: its committed seeds first, then mutations.
#   fuzz/run.sh BINARY SEEDS WORK SECONDS [DICTIONARY]
# New inputs go to WORK/corpus (the seed folder is only read), findings to WORK/findings.
# Both start empty unless FUZZ_KEEP_CORPUS=1, which lets repeated long runs build on the
# corpus grown before. Exits non-zero when the target is missing or reports a finding.
set -eu
binary=$1 seeds=$2 work=$3 seconds=$4 dictionary=${5:-}
name=$(basename "$binary")
if [ ! -x "$binary" ]; then
  echo "$name: not built ($binary is missing); run 'make fuzz-build' (clang with libclang-rt-14-dev)" >&2
  exit 1
fi
if [ ! -d "$seeds" ]; then
  echo "$name: no seed corpus at $seeds" >&2
  exit 1
fi
[ "${FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$work/corpus" "$work/findings"
mkdir -p "$work/corpus" "$work/findings"
# The PE reader's work is bounded by the size of its input (its resource reading by the
# section's size), so an input that takes seconds is a finding there.
case $name in
  fuzz_pe_image) timeout=2 ;;
  *) timeout=25 ;;
esac
set -- -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$work/findings/"
if [ -n "$dictionary" ] && [ -f "$dictionary" ]; then set -- "$@" -dict="$dictionary"; fi
if "$binary" "$@" "$work/corpus" "$seeds" >"$work/log" 2>&1; then
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log" | tr '\n' ' ' | tr -s ' ' | sed "s/^/$name: /; s/ \$/\n/"
  exit 0
fi
echo "$name: FINDING (log: $work/log)" >&2
grep -E '==== fuzz check failed|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|SUMMARY|Test unit written' "$work/log" >&2 || tail -n 30 "$work/log" >&2
exit 1
