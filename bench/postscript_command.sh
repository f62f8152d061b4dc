#!/bin/sh
# `burolink --postscript FILE` beside enscript, a2ps and paps as whole
# processes on the same 100,000- and 1,000,000-line report: each one a child
# of a small C parent (bench/measure_process.c) that takes its wall time, CPU
# and peak resident set from wait4, output to /dev/null, the median of RUNS runs (paps: one run at a
# million lines, it takes minutes).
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
python3 - "$BUILD/burolink" "$WORK" "$RUNS" "$WORK/measure_process" <<'EOF'
import os, shutil, statistics, subprocess, sys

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

def once(argv, env):
    done = subprocess.run([measure] + argv, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("%s failed: %s" % (argv[0], done.stderr.strip()))
    wall, cpu, peak = done.stdout.split()
    return float(wall), float(cpu), int(peak)

env = dict(os.environ)
for n in range(1, 5):
    env["BUROLINK_COM%d" % n] = "none"
env["BUROLINK_DIR"] = work

print("%-9s %9s %10s %10s %12s %11s" % ("program", "lines", "wall s", "cpu s", "M lines/s", "peak KB"))
for lines in (100000, 1000000):
    path = os.path.join(work, "report-%d.txt" % lines)
    sample(path, lines)
    peers = [
        ("burolink", [burolink, "--postscript", path]),
        ("enscript", ["enscript", "-q", "-B", "-p", "-", path]),
        ("a2ps", ["a2ps", "-q", "-1", "-B", "--borders=no", "-o", "-", path]),
        ("paps", ["paps", path]),
    ]
    results = {}
    for name, argv in peers:
        if shutil.which(argv[0]) is None:
            continue
        count = 1 if name == "paps" and lines > 100000 else runs
        got = [once(argv, env) for _ in range(count)]
        wall = statistics.median(g[0] for g in got)
        cpu = statistics.median(g[1] for g in got)
        peak = max(g[2] for g in got)
        results[name] = (wall, peak)
        print("%-9s %9d %10.3f %10.3f %12.2f %11d" % (name, lines, wall, cpu, lines / wall / 1e6, peak))
    if "burolink" in results and "enscript" in results:
        ours, theirs = results["burolink"], results["enscript"]
        print("  at %d lines: %.1f x enscript's speed, peak %d KB against enscript's %d KB"
              % (lines, theirs[0] / ours[0], ours[1], theirs[1]))
EOF
