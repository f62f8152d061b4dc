#!/bin/sh
# A 10 MB report streamed by burosim as fast as the pseudo-terminal takes it
# (--pace 0), captured by burolink /FILE into Credit.rpt: checked whole
# (size and checksum) and the program's CPU time per MB, beside cat copying
# the same stream from a pseudo-terminal to a file in the same run.
#   bench/capture_throughput.sh [megabytes]      (default 10)
#   VIA=tcp or VIA=rfc2217: the same through ser2net (see process_common.sh)
set -eu
. "$(dirname "$0")/process_common.sh"
MB=${1:-10}
need tmux; need python3
build_targets burolink burosim
write_config

# The report body (see make_body); the stream is the body and the Equifax
# end marker, which is where the capture stops.
make_body "$WORK/body.txt" "$MB"
{ cat "$WORK/body.txt"; printf 'END OF REPORT'; } > "$WORK/stream.txt"
BYTES=$(wc -c < "$WORK/stream.txt" | tr -d ' ')
SUM=$(md5sum < "$WORK/stream.txt" | cut -d' ' -f1)

start_sim --pace 0 --connect-delay 1 --prompt-delay 0.2 --report-delay 0.5 --report-file "$WORK/body.txt"
start_program /FILE
wait_for_text "Main Menu"; keys A; wait_for_text "Your Initials"; keys AB Enter
wait_for_text "Personal Information"; keys F10; wait_for_text "TYPE OF REPORT"
c0=$(cpu_ticks "$PROGRAM_PID"); n0=$(cpu_ns "$PROGRAM_PID"); t0=$(now)
s0=$(cpu_ticks "$SIM_PID")
keys F1  # the standard report; Equifax, the only bureau with a code, is called at once
wait_for_text "GETTING REPORT" 3000
g0=$(cpu_ns "$PROGRAM_PID"); tg=$(now)
wait_for_text "GOT REPORT" 30000
c1=$(cpu_ticks "$PROGRAM_PID"); n1=$(cpu_ns "$PROGRAM_PID"); t1=$(now)
s1=$(cpu_ticks "$SIM_PID")
sleep 3  # the call ends: EOT, hang-up, Credit.rpt closed
[ -n "${KEEP:-}" ] && cp "$WORK/Credit.rpt" "$KEEP"

# Credit.rpt: the two header lines, the CR LF the service sends before the
# report, then the stream as it came.
GOT_BYTES=$(tail -n +4 "$WORK/Credit.rpt" | wc -c | tr -d ' ')
GOT_SUM=$(tail -n +4 "$WORK/Credit.rpt" | md5sum | cut -d' ' -f1)
GAP=$(head -n 3 "$WORK/Credit.rpt" | tail -n 1 | wc -c | tr -d ' ')

# The peer: cat reading the same stream from a pseudo-terminal into a file.
python3 - "$WORK/stream.txt" "$WORK/cat.out" <<'PY' > "$WORK/cat.figures"
import os, pty, sys, termios, time, tty
data = open(sys.argv[1], 'rb').read()
master, slave = pty.openpty()
tty.setraw(slave)
out = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
began = time.monotonic()
pid = os.fork()
if pid == 0:
    os.dup2(slave, 0); os.dup2(out, 1)
    os.execvp('sh', ['sh', '-c', 'exec cat 2>/dev/null'])
os.close(slave); os.close(out)
view = memoryview(data)
while view:
    view = view[os.write(master, view[:65536]):]
while os.path.getsize(sys.argv[2]) < len(data):
    time.sleep(0.001)
wall = time.monotonic() - began
os.close(master)                      # cat reads EIO and ends
_, status, usage = os.wait4(pid, 0)
print(usage.ru_utime + usage.ru_stime, wall)
PY
read CAT_CPU CAT_WALL < "$WORK/cat.figures"
CAT_SUM=$(md5sum < "$WORK/cat.out" | cut -d' ' -f1)

awk -v mb="$MB" -v bytes="$BYTES" -v got="$GOT_BYTES" -v sum="$SUM" -v gotsum="$GOT_SUM" \
    -v catsum="$CAT_SUM" -v c0="$c0" -v c1="$c1" -v n0="$n0" -v n1="$n1" -v g0="$g0" \
    -v t0="$t0" -v tg="$tg" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$(getconf CLK_TCK)" \
    -v gap="$GAP" -v catcpu="$CAT_CPU" -v catwall="$CAT_WALL" 'BEGIN {
  cpu = (c1 - c0) / hz; ns = (n1 - n0) / 1e9; capture = (n1 - g0) / 1e9;
  printf "stream: %d bytes, md5 %s\n", bytes, sum;
  printf "Credit.rpt after its header and the %d-byte line end before the report: %d bytes, md5 %s: %s\n", gap, got, gotsum, (got == bytes && gotsum == sum) ? "whole" : "NOT WHOLE";
  printf "cat copy: md5 %s: %s\n", catsum, catsum == sum ? "whole" : "NOT WHOLE";
  printf "burolink, call (report type to GOT REPORT): wall %.2f s, CPU %.2f s (stat), %.2f s (sched)\n", t1 - t0, cpu, ns;
  printf "burolink, before the capture (dial, the pauses with the banner and prompts queued, sign-on): wall %.2f s, CPU %.3f s, %.2f %%\n", tg - t0, (g0 - n0) / 1e9, 100 * (g0 - n0) / 1e9 / (tg - t0);
  printf "burolink, capture only (GETTING REPORT to GOT REPORT): wall %.2f s, CPU %.2f s\n", t1 - tg, capture;
  printf "burosim CPU over the call: %.2f s\n", (s1 - s0) / hz;
  printf "cat: wall %.3f s, CPU %.3f s\n", catwall, catcpu;
  printf "CPU per MB: burolink %.4f s, cat %.4f s, ratio %.1f (target: at most 3)\n", ns / mb, catcpu / mb, (catcpu > 0 ? ns / catcpu : 0);
  printf "throughput: burolink %.2f MB/s of wall time over the capture\n", mb / (t1 - tg);
}'
