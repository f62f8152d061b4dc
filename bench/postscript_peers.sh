#!/bin/sh
# The PostScript job of a 100,000- and a 1,000,000-line report beside
# enscript, a2ps and paps on the same file, in one run: lines a second and
# the job's own memory; then the whole-process peak of burolink --postscript
# and of each peer, each its own process started from a small parent.
#   bench/postscript_peers.sh
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target burolink_bench burolink >/dev/null
B=$BUILD/burolink_bench
for tool in enscript a2ps paps; do
  command -v $tool >/dev/null || echo "$tool is not installed (apt-get install $tool): its rows are skipped"
done
"$B" --benchmark_filter='BM_(PostScriptJobToDevNull|Peer)' --benchmark_counters_tabular=true 2>/dev/null
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo "whole-process peak resident set (KB, /usr/bin/time: each its own process, from a small parent):"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
for lines in 100000 1000000; do
  # The sample report of the benchmark: one line in ten empty, one short.
  python3 - "$WORK/Credit.rpt" $lines <<'PY'
import sys
with open(sys.argv[1], 'wb') as out:
    for i in range(int(sys.argv[2])):
        if i % 10 == 0: out.write(b'\r\n')
        elif i % 10 == 5: out.write(b'  BALANCE (%d) OPEN\r\n' % i)
        else: out.write(b'SMITH, JOHN Q    SSN 123-45-6789  ACCT %08d  OPENED 03/96  HIGH 12500\r\n' % i)
PY
  row="  $(printf %7d $lines) lines: burolink --postscript $(cd "$WORK" && peak env BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none "$BUILD/burolink" --postscript Credit.rpt)"
  command -v enscript >/dev/null && row="$row, enscript $(peak enscript -q -B -p - "$WORK/Credit.rpt")"
  command -v a2ps >/dev/null && row="$row, a2ps $(peak a2ps -q -1 -B --borders=no -o - "$WORK/Credit.rpt")"
  [ $lines -le 100000 ] && command -v paps >/dev/null && row="$row, paps $(peak paps "$WORK/Credit.rpt")"
  echo "$row"
done
