#!/bin/sh
# `burolink --postscript FILE` beside enscript, a2ps and paps as whole
# processes on the same 100,000- and 1,000,000-line report, and beside `cat`
# of its own output (the floor: reading that many bytes and writing them):
# each one a child of a small C parent (bench/measure_process.c) that takes
# its wall time, CPU and peak resident set from wait4, output to /dev/null,
# the runs interleaved, the minimum and median of RUNS runs (paps: one run at
# a million lines, it takes minutes).
#   bench/postscript_command.sh [RUNS]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
RUNS=${1:-5}
"$ROOT/scripts/setup.sh" --bench || true  # a peer still missing is skipped below
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target burolink >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
cc -O2 -o "$WORK/measure_process" "$ROOT/bench/measure_process.c"
for tool in enscript a2ps paps; do
  command -v $tool >/dev/null || echo "$tool is not installed (apt-get install $tool): its rows are skipped"
done
PYTHONPATH="$ROOT/bench" python3 - "$BUILD/burolink" "$WORK" "$RUNS" "$WORK/measure_process" <<'EOF'
import os, shutil, statistics, subprocess, sys

from measured_process import environment_without_ports, once

burolink, work, runs, measure = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def sample(path, lines):
    # The same shape as the benchmarks' sample report: mostly full lines,
    # some short, some empty, CR LF.
    with open(path, "wb") as f:
        for i in range(lines):
            k = i % 10
            if k == 0:
                f.write(b"\r\n")
            elif k == 5:
                f.write(b"  BALANCE (%d) OPEN\r\n" % i)
            else:
                f.write(b"SMITH, JOHN Q    SSN 123-45-6789  ACCT %08d  OPENED 03/96  HIGH 12500\r\n" % i)

env = environment_without_ports()
env["BUROLINK_DIR"] = work

print("%-9s %9s %19s %19s %12s %11s" % ("program", "lines", "wall s min / med", "cpu s min / med",
                                         "M lines/s", "peak KB"))
for lines in (100000, 1000000):
    path = os.path.join(work, "report-%d.txt" % lines)
    sample(path, lines)
    job = os.path.join(work, "job-%d.ps" % lines)
    with open(job, "wb") as out:
        subprocess.run([burolink, "--postscript", path], env=env, stdout=out, check=True)
    peers = [
        ("burolink", [burolink, "--postscript", path]),
        ("cat", ["cat", job]),
        ("enscript", ["enscript", "-q", "-B", "-p", "-", path]),
        ("a2ps", ["a2ps", "-q", "-1", "-B", "--borders=no", "-o", "-", path]),
        ("paps", ["paps", path]),
    ]
    peers = [(name, argv) for name, argv in peers if shutil.which(argv[0]) is not None]
    got = {name: [] for name, _ in peers}
    for run in range(runs):  # interleaved, so that the load falls on all alike
        for name, argv in peers:
            if name == "paps" and lines > 100000 and run > 0:
                continue
            got[name].append(once(measure, argv, env))
    results = {}
    for name, _ in peers:
        walls = [g[0] for g in got[name]]
        cpus = [g[1] for g in got[name]]
        wall = statistics.median(walls)
        peak = max(g[2] for g in got[name])
        results[name] = (min(walls), wall, peak)
        print("%-9s %9d %8.3f / %8.3f %8.3f / %8.3f %12.2f %11d" % (name, lines, min(walls), wall, min(cpus),
              statistics.median(cpus), lines / wall / 1e6, peak))
    ours = results["burolink"]
    if "cat" in results:
        floor = results["cat"]
        print("  at %d lines: %.2f x cat of its own output (min), %.2f x (median); %d MB of output"
              % (lines, ours[0] / floor[0], ours[1] / floor[1], os.path.getsize(job) // 1000000))
    if "enscript" in results:
        theirs = results["enscript"]
        print("  at %d lines: %.1f x enscript's speed (median), peak %d KB against enscript's %d KB"
              % (lines, theirs[1] / ours[1], ours[2], theirs[2]))
EOF
