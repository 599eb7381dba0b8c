#!/bin/sh
# `make fuzz`: every fuzz target built in BUILD_DIR for FUZZ_SECONDS (default 600), up to
# FUZZ_JOBS (default: the number of processors) at a time, each on its seeds and on the
# corpus its earlier runs grew in BUILD_DIR/runs/<target>.
#   fuzz/run-all.sh BUILD_DIR
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-600}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=$(sed -n 's/^  \([a-z_][a-z_]*\)[)]*$/\1/p' "$here/targets.cmake")
[ -n "$targets" ] || { echo "fuzz: no targets listed in $here/targets.cmake" >&2; exit 1; }
echo "fuzz: $(echo $targets | wc -w) targets, ${seconds} s each, $jobs at a time"
status=$(mktemp -d)
trap 'rm -rf "$status"' EXIT
for name in $targets; do echo "$name"; done | FUZZ_KEEP_CORPUS=1 xargs -P "$jobs" -I{} \
  sh -c 'sh "$1/run.sh" "$2/fuzz_$3" "$1/corpus/$3" "$2/runs/$3" "$4" "$1/dict/$3.dict" || touch "$5/$3"' \
  sh "$here" "$build" {} "$seconds" "$status"
failed=$(ls "$status")
if [ -n "$failed" ]; then
  echo "fuzz: failed:" $failed "(logs and inputs in $build/runs/<target>/)" >&2
  exit 1
fi
echo "fuzz: no findings"
