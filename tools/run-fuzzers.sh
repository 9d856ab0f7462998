#!/bin/sh
# Runs each fuzz target of a `make fuzz` build for a set time, seeded from
# the real tables and generated ones (index and colour files for their own
# targets); every input that fails is kept under tests/fuzz/cases/<target>/,
# where `make test` replays it.
#   tools/run-fuzzers.sh BUILD-DIR SECONDS [TARGET...]
# FUZZ_PARALLEL=N runs N targets at a time (default 1), one core each.
set -e
build=$1
seconds=${2:-60}
if [ $# -ge 2 ]; then shift 2; else shift $#; fi
targets=${*:-load validate browse restructure pack memfile index colours}
parallel=${FUZZ_PARALLEL:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=$build/fuzz-seeds
/usr/bin/python3 "$root/tools/fuzz-seeds.py" "$seeds"
/usr/bin/python3 "$root/tools/fuzz-seeds.py" "$seeds-index" index
/usr/bin/python3 "$root/tools/fuzz-seeds.py" "$seeds-colours" colours
cp "$root"/tests/data/*.DBF "$seeds"/
[ -d "$root/../shared/corpus" ] && cp "$root"/../shared/corpus/*.DBF "$seeds"/ 2>/dev/null || true

# One target for the set time; its status in fuzz-<target>.status.
fuzz_one() {
  target=$1
  case $target in
    index) from=$seeds-index ;;
    colours) from=$seeds-colours ;;
    *) from=$seeds ;;
  esac
  corpus=$build/fuzz-corpus/$target
  cases=$root/tests/fuzz/cases/$target
  mkdir -p "$corpus" "$cases"
  status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/talvor_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$cases/" "$corpus" "$from" >"$build/fuzz-$target.log" 2>&1 || status=$?
  echo "$status" >"$build/fuzz-$target.status"
}

running=0
for target in $targets; do
  echo "== $target: $seconds s"
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait
    running=0
  fi
done
wait

failed=0
for target in $targets; do
  log=$build/fuzz-$target.log
  echo "== $target: $(grep -E "^Done" "$log" | tail -1)"
  if [ "$(cat "$build/fuzz-$target.status")" != 0 ]; then
    echo "$target found a failure, kept in tests/fuzz/cases/$target; see $log"
    tail -30 "$log"
    failed=1
  fi
done
exit $failed
