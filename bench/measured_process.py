# Shared by the whole-process benchmarks written in Python: one run of a
# program under bench/measure_process.c, and an environment with no port.
import os
import subprocess


def once(measure, argv, env):
    """Wall seconds, CPU seconds and peak resident KB of one run of argv."""
    done = subprocess.run([measure] + argv, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit("%s failed: %s" % (argv[0], done.stderr.strip()))
    wall, cpu, peak = done.stdout.split()
    return float(wall), float(cpu), int(peak)


def environment_without_ports():
    """The caller's environment with all four ports set to none."""
    env = dict(os.environ)
    for n in range(1, 5):
        env["BUROLINK_COM%d" % n] = "none"
    return env
