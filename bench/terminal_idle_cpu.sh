#!/bin/sh
# CPU time burolink uses while it waits in the main menu (utime + stime from
# /proc over wall time), and how often it wakes up.
#   bench/terminal_idle_cpu.sh [seconds]      (default 10)
set -eu
. "$(dirname "$0")/terminal_common.sh"
DURATION=${1:-10}

start_program
go
wait_for_text "Main Menu"
sleep 0.5
PID=$(program_pid)
HZ=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$PID/stat"; }
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$PID/status"; }

t0=$(date +%s.%N); c0=$(cpu_ticks); w0=$(switches)
sleep "$DURATION"
t1=$(date +%s.%N); c1=$(cpu_ticks); w1=$(switches)

awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v w0="$w0" -v w1="$w1" -v hz="$HZ" 'BEGIN {
  wall = t1 - t0; cpu = (c1 - c0) / hz;
  printf "waiting in the main menu for %.1f s\n", wall;
  printf "CPU time: %.3f s = %.2f %% of one core (target: at most 1 %%)\n", cpu, 100 * cpu / wall;
  printf "wake-ups: %.1f per second\n", (w1 - w0) / wall;
}'
kill -TERM "$PID"
