#!/bin/sh
# Lines per second and peak memory of the PostScript job of a 1,000,000-line
# report, beside enscript on the same kind of text, in one run.
# Usage: bench/postscript_bench.sh [build directory]   (a Release build)
set -e
build=${1:-build}
bench=$build/burolink_bench
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
command -v enscript >/dev/null || { echo "enscript is missing (apt-get install enscript)" >&2; exit 1; }

"$bench" --benchmark_filter='BM_(BurolinkPostScript|Enscript)' --benchmark_counters_tabular=true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for lines in 100000 1000000; do
  awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "SMITH, JOHN Q    SSN 123-45-6789  ACCT %08d  OPENED 03/96  HIGH 12500\r\n", i }' > "$work/report.txt"
  ours=$(/usr/bin/time -f %M "$bench" --benchmark_filter="BM_BurolinkPostScript/$lines\$" --benchmark_min_time=0.01 2>&1 >/dev/null | tail -1)
  theirs=$(/usr/bin/time -f %M enscript -q -B -p /dev/null "$work/report.txt" 2>&1 | tail -1)
  echo "peak memory, $lines lines: burolink_bench ${ours} KB (the whole benchmark process), enscript ${theirs} KB"
done
