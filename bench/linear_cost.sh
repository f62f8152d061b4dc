#!/bin/sh
# waitForText and captureReport over 1 MB and 10 MB (bytes from memory on
# the test platform), with the ratio of the two times (target: at most 11),
# beside memmem over the same bytes.
#   bench/linear_cost.sh
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target burolink_bench >/dev/null
"$BUILD/burolink_bench" --benchmark_filter='BM_(WaitForText|CaptureReport|MemmemFloor)/' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
awk -F, '/_median"/ {
  name = $1; gsub(/"/, "", name); sub(/_median$/, "", name);
  split(name, part, "/"); t[part[1], part[2]] = $3; unit = $5; names[part[1]] = 1
}
END {
  gsub(/"/, "", unit);
  for (n in names) {
    printf "%-16s 1 MB %9.3f %s   10 MB %9.3f %s   ratio %5.2f   %6.1f ns a byte\n", n, t[n, 1], unit, t[n, 10], unit,
           t[n, 10] / t[n, 1], t[n, 10] * 1e6 / 1e7
  }
  print "(median of 3 repetitions; target: ratio at most 11)"
}'
