#!/bin/sh
# `burolink --journal 20` on a journal of a million calls (about 300 MB, ten
# years of a busy office) beside `tail -n 20` and `wc -l` of the same file,
# as whole processes, interleaved: each one a child of bench/measure_process.c
# (wall time, CPU and peak resident set from wait4), output to /dev/null.
# Also at 1,000 calls, to show the time and the peak do not grow with the file.
#   bench/journal_tail.sh [RUNS]      (default 7)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
RUNS=${1:-7}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target burolink >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
cc -O2 -o "$WORK/measure_process" "$ROOT/bench/measure_process.c"
PYTHONPATH="$ROOT/bench" python3 - "$BUILD/burolink" "$WORK" "$RUNS" "$WORK/measure_process" <<'PY'
import json, os, statistics, sys

from measured_process import environment_without_ports, once

burolink, work, runs, measure = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def journal(folder, calls):
    os.makedirs(folder)
    bureaus = ["Equifax", "Trans Union", "TRW"]
    with open(os.path.join(folder, "BUROLINK.log"), "w") as f:
        for i in range(calls):
            record = {"time": "2026-%02d-%02dT%02d:%02d:00+01:00" % (i % 12 + 1, i % 28 + 1, i % 24, i % 60),
                      "user": "clerk", "initials": "JQP", "bureau": bureaus[i % 3], "reportType": i % 4 + 1,
                      "applicant": "SMITH, JOHN %d" % i, "ssn": "***-**-%04d" % (i % 10000), "port": "COM2",
                      "device": "rfc2217://serial-server.office.example:7001", "dialTries": 1,
                      "result": "GOT REPORT", "bytes": 4000 + i % 9000, "seconds": 41.5, "kept": "Credit.rpt",
                      "incomplete": False}
            f.write(json.dumps(record, separators=(",", ":")) + "\n")

env = environment_without_ports()

print("%-22s %8s %8s  %17s  %17s  %8s" % ("program", "calls", "MB", "wall s min / med", "CPU s min / med", "peak KB"))
for calls in (1000, 1000000):
    folder = os.path.join(work, "calls-%d" % calls)
    journal(folder, calls)
    path = os.path.join(folder, "BUROLINK.log")
    size = os.path.getsize(path) / 1e6
    peers = [
        ("burolink --journal 20", [burolink, "--dir", folder, "--journal", "20"]),
        ("tail -n 20", ["tail", "-n", "20", path]),
        ("wc -l", ["wc", "-l", path]),
    ]
    got = {name: [] for name, _ in peers}
    for _ in range(runs):  # interleaved, so that the load falls on all alike
        for name, argv in peers:
            got[name].append(once(measure, argv, env))
    figures = {}
    for name, _ in peers:
        walls = [g[0] for g in got[name]]
        cpus = [g[1] for g in got[name]]
        figures[name] = (min(walls), statistics.median(walls))
        print("%-22s %8d %8.1f  %7.4f / %7.4f  %7.4f / %7.4f  %8d" % (name, calls, size, min(walls),
              statistics.median(walls), min(cpus), statistics.median(cpus), max(g[2] for g in got[name])))
    ours, tail = figures["burolink --journal 20"], figures["tail -n 20"]
    print("  at %d calls: %.2f x tail -n 20 (min), %.2f x (median); target at most 2 x"
          % (calls, ours[0] / tail[0], ours[1] / tail[1]))
PY
