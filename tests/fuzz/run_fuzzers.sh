#!/bin/sh
# Builds the fuzz targets with clang into build-fuzz and runs each for a
# bounded time from the checked-in seeds, printing executions and crashes.
#
#   tests/fuzz/run_fuzzers.sh [seconds per target, default 60] [targets...]
#
# Inputs the fuzzer keeps go to build-fuzz/corpus/<target> (the seeds in
# tests/fuzz/corpus stay as they are); crashes go to build-fuzz/crashes/<target>.
# PARALLEL=1 runs the targets at the same time, each on a core of its own.
#
# For speed, the rigs' folders go to a memory file system where there is one
# (each input makes and removes one), and the address sanitizer keeps no
# allocation stacks: rerun a crash with ASAN_OPTIONS= set to see them.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"editor config line inquiry keys postscript"}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="${ASAN_OPTIONS-malloc_context_size=0}"

# The program must never reach a real serial port while fuzzing.
export BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUROLINK_FUZZ=ON -DBUROLINK_BENCH=OFF >/dev/null
for t in $targets; do
  cmake --build "$build" -j"$(nproc)" --target "fuzz_$t" >/dev/null
done

run_one() {
  t=$1
  corpus="$build/corpus/$t"
  crashes="$build/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  seeds=""
  [ -d "$root/tests/fuzz/corpus/$t" ] && seeds="$root/tests/fuzz/corpus/$t"
  # -timeout: one input may run a whole call in virtual time, never this long.
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=60 -max_len=4096 \
    -artifact_prefix="$crashes/" -print_final_stats=1 $corpus $seeds >"$build/fuzz_$t.log" 2>&1 || true
}

if [ "${PARALLEL:-0}" = 1 ]; then
  for t in $targets; do run_one "$t" & done
  wait
else
  for t in $targets; do run_one "$t"; done
fi

printf '%-10s %8s %12s %10s %8s\n' target seconds executions "exec/s" crashes
for t in $targets; do
  crashes="$build/crashes/$t"
  log="$build/fuzz_$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$crashes" -type f | wc -l)
  printf '%-10s %8s %12s %10s %8s\n' "$t" "$seconds" "${runs:-?}" "${rate:-?}" "$found"
  if [ "$found" -gt 0 ]; then
    grep -m3 -E 'PROPERTY BROKEN|ERROR: AddressSanitizer|runtime error|deadly signal' "$log" || true
  fi
done
