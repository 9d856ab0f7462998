#!/bin/sh
# Runs each fuzz target of a `make fuzz` build for a set time, seeded from
# the real tables and generated ones; every input that fails is kept under
# tests/fuzz/cases/<target>/, where `make test` replays it.
#   tools/run-fuzzers.sh BUILD-DIR SECONDS
set -e
build=$1
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=$build/fuzz-seeds
/usr/bin/python3 "$root/tools/fuzz-seeds.py" "$seeds"
cp "$root"/tests/data/*.DBF "$seeds"/
[ -d "$root/../shared/corpus" ] && cp "$root"/../shared/corpus/*.DBF "$seeds"/ 2>/dev/null || true
for target in load validate browse restructure pack memfile; do
  corpus=$build/fuzz-corpus/$target
  cases=$root/tests/fuzz/cases/$target
  mkdir -p "$corpus" "$cases"
  log=$build/fuzz-$target.log
  echo "== $target: $seconds s"
  status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/talvor_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$cases/" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  grep -E "^Done" "$log" | tail -1
  if [ "$status" != 0 ]; then
    echo "$target found a failure (status $status), kept in $cases; see $log"
    tail -30 "$log"
    exit 1
  fi
done
