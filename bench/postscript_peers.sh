#!/bin/sh
# The PostScript job of a 100,000- and a 1,000,000-line report beside
# enscript, a2ps and paps on the same file, in one run: lines a second and
# peak memory; then the whole-process peak of the benchmark process running
# only the job, and of the same process running nothing, beside enscript's.
#   bench/postscript_peers.sh
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target burolink_bench >/dev/null
B=$BUILD/burolink_bench
for tool in enscript a2ps paps; do
  command -v $tool >/dev/null || echo "$tool is not installed (apt-get install $tool): its rows are skipped"
done
"$B" --benchmark_filter='BM_(PostScriptJobToDevNull|Peer)' --benchmark_counters_tabular=true 2>/dev/null
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo "whole-process peak resident set (KB, /usr/bin/time):"
for lines in 100000 1000000; do
  printf '  %7d lines: job alone %s, harness alone %s\n' $lines \
    "$(peak "$B" --benchmark_filter="BM_PostScriptJobToDevNull/$lines\$")" \
    "$(peak "$B" --benchmark_filter='BM_HarnessAlone')"
done
