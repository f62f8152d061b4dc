#!/bin/sh
# A report streamed by burosim as fast as the pseudo-terminal takes it
# (--pace 0), captured by burolink /FILE into Credit.rpt: checked whole
# (size and checksum), the program's CPU time per MB and the bytes it wrote
# to the line while the report came, beside cat copying the same stream from
# a pseudo-terminal to a file. RUNS runs, burolink and cat interleaved, then
# the minimum and the median of each figure.
#   bench/capture_throughput.sh [megabytes] [runs]      (default 10 MB, 5 runs)
#   VIA=tcp or VIA=rfc2217: the same through ser2net (see process_common.sh)
set -eu
. "$(dirname "$0")/process_common.sh"
MB=${1:-10}
RUNS=${2:-5}
need tmux; need python3
build_targets burolink burosim
write_config

# The report body (see make_body); the stream is the body and the Equifax
# end marker, which is where the capture stops.
make_body "$WORK/body.txt" "$MB"
{ cat "$WORK/body.txt"; printf 'END OF REPORT'; } > "$WORK/stream.txt"
BYTES=$(wc -c < "$WORK/stream.txt" | tr -d ' ')
SUM=$(md5sum < "$WORK/stream.txt" | cut -d' ' -f1)
file_size() { if [ -f "$1" ]; then wc -c < "$1" | tr -d ' '; else echo 0; fi; }

# One call: the figures of the capture as one line of name=value.
burolink_run() {
  rm -f "$WORK/Credit.rpt" "$WORK/line.log" "$WORK/com2"
  start_sim --pace 0 --connect-delay 1 --prompt-delay 0.2 --report-delay 0.5 \
    --report-file "$WORK/body.txt" --log "$WORK/line.log"
  start_program /FILE
  wait_for_text "Main Menu"; keys A; wait_for_text "Your Initials"; keys AB Enter
  wait_for_text "Personal Information"; keys F10; wait_for_text "TYPE OF REPORT"
  n0=$(cpu_ns "$PROGRAM_PID"); t0=$(now)
  keys F1  # the standard report; Equifax, the only bureau with a code, is called at once
  wait_for_text "GETTING REPORT" 3000
  g0=$(cpu_ns "$PROGRAM_PID"); tg=$(now); lg=$(file_size "$WORK/line.log")
  # "GETTING REPORT" shows while the program waits for PROCEED; then the
  # inquiry goes out, ending in DC3, and the report follows it after burosim's
  # --report-delay (0.5 s). What the line gets after the inquiry is counted.
  i=0
  until [ "$(file_size "$WORK/line.log")" -gt "$lg" ] &&
        [ "$(tail -c 1 "$WORK/line.log" | od -An -tx1 | tr -d ' ')" = 13 ]; do
    i=$((i + 1)); [ $i -gt 3000 ] && { echo "the inquiry did not go out" >&2; exit 1; }
    sleep 0.002
  done
  ti=$(now); l0=$(file_size "$WORK/line.log")
  wait_for_text "GOT REPORT" 30000
  n1=$(cpu_ns "$PROGRAM_PID"); t1=$(now); l1=$(file_size "$WORK/line.log")
  sleep 3  # the call ends: EOT, hang-up, Credit.rpt closed
  # Credit.rpt: the two header lines, the CR LF the service sends before
  # the report, then the stream as it came.
  got=$(tail -n +4 "$WORK/Credit.rpt" | wc -c | tr -d ' ')
  gotsum=$(tail -n +4 "$WORK/Credit.rpt" | md5sum | cut -d' ' -f1)
  flow=$(tail -c +"$((l0 + 1))" "$WORK/line.log" | head -c "$((l1 - l0))" | tr -cd '\021\023' | wc -c | tr -d ' ')
  T kill-session -t bench 2>/dev/null || true
  for pid in $STARTED; do kill -TERM "$pid" 2>/dev/null || true; done
  STARTED=""
  sleep 0.5
  [ "$got" = "$BYTES" ] && [ "$gotsum" = "$SUM" ] && whole=whole || whole=NOT_WHOLE
  echo "burolink call=$(echo "$t1 $t0" | awk '{ print $1 - $2 }') before=$(echo "$g0 $n0" | awk '{ print ($1 - $2) / 1e9 }') capture=$(echo "$n1 $g0" | awk '{ print ($1 - $2) / 1e9 }') transfer=$(echo "$t1 $ti" | awk '{ print $1 - $2 - 0.5 }') line=$((l1 - l0)) flow=$flow $whole"
}

# The peer: cat reading the same stream from a raw pseudo-terminal into a file.
cat_run() {
  python3 - "$WORK/stream.txt" "$WORK/cat.out" <<'PY'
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
print("cat cpu=%f wall=%f" % (usage.ru_utime + usage.ru_stime, wall))
PY
  [ "$(md5sum < "$WORK/cat.out" | cut -d' ' -f1)" = "$SUM" ] || echo "cat copy NOT WHOLE" >&2
}

# Through a serial server the second peer is socat copying the same stream
# from the server's port into a file: ser2net (as above, a raw
# pseudo-terminal as its device, written by python as fast as it takes it)
# in front; socat's CPU includes its start, about a millisecond.
server_peer_run() {
  [ -n "${VIA:-}" ] || return 0
  need socat
  python3 - "$WORK/stream.txt" "$WORK/socat.out" "$VIA" "$WORK" <<'PY'
import os, pty, signal, socket, subprocess, sys, time, tty
data = open(sys.argv[1], 'rb').read()
out_path, via, work = sys.argv[2], sys.argv[3], sys.argv[4]
master, slave = pty.openpty()
tty.setraw(slave)
probe = socket.socket(); probe.bind(("127.0.0.1", 0)); port = probe.getsockname()[1]; probe.close()
accepter = "tcp,127.0.0.1,%d" % port if via == "tcp" else "telnet(rfc2217),tcp,127.0.0.1,%d" % port
config = os.path.join(work, "peer-ser2net.yaml")
open(config, "w").write("connection: &peer\n  accepter: %s\n  connector: serialdev,%s,2400e71,local\n"
                        % (accepter, os.ttyname(slave)))
server = subprocess.Popen(["ser2net", "-n", "-d", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for _ in range(500):
    with socket.socket() as s:
        if s.connect_ex(("127.0.0.1", port)) == 0:
            break
    time.sleep(0.01)
time.sleep(0.2)  # the probe's connection is gone before the peer's comes
began = time.monotonic()
pid = os.fork()
if pid == 0:
    os.execvp("socat", ["socat", "-u", "-b", "65536", "TCP:127.0.0.1:%d" % port, "CREATE:" + out_path])
time.sleep(0.2)  # ser2net opens the device once socat is connected
view = memoryview(data)
while view:
    view = view[os.write(master, view[:65536]):]
while not os.path.exists(out_path) or os.path.getsize(out_path) < len(data):
    time.sleep(0.001)
wall = time.monotonic() - began
os.kill(pid, signal.SIGTERM)
_, status, usage = os.wait4(pid, 0)
server.terminate(); server.wait()
print("socat cpu=%f wall=%f" % (usage.ru_utime + usage.ru_stime, wall))
PY
  # Raw TCP gives the stream as it is; telnet adds its negotiation in front.
  [ "$VIA" != tcp ] || [ "$(md5sum < "$WORK/socat.out" | cut -d' ' -f1)" = "$SUM" ] ||
    echo "socat copy NOT WHOLE" >&2
}

echo "stream: $BYTES bytes, md5 $SUM, ${VIA:-pty}, $RUNS runs, load $(cut -d' ' -f1-3 /proc/loadavg)"
: > "$WORK/runs"
run=0
while [ $run -lt "$RUNS" ]; do
  run=$((run + 1))
  burolink_run | tee -a "$WORK/runs"
  cat_run | tee -a "$WORK/runs"
  server_peer_run | tee -a "$WORK/runs"
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

awk -v mb="$MB" '
function field(name,   i, kv) { for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] } return "" }
function sort(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
function median(a, n) { sort(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function least(a, n,   i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
$1 == "burolink" { b++; cap[b] = field("capture") / mb; call[b] = field("call"); line[b] = field("line"); flow[b] = field("flow"); speed[b] = mb / field("transfer"); if ($NF != "whole") broken++ }
$1 == "cat" { c++; cat[c] = field("cpu") / mb; ratio[c] = cap[c] / cat[c] }
$1 == "socat" { p++; peer[p] = field("cpu") / mb; peerRatio[p] = cap[p] / peer[p] }
END {
  printf "Credit.rpt whole in %d of %d runs\n", b - broken, b;
  printf "capture CPU per MB (GETTING REPORT to GOT REPORT): min %.4f s, median %.4f s\n", least(cap, b), median(cap, b);
  printf "cat CPU per MB: min %.4f s, median %.4f s\n", least(cat, c), median(cat, c);
  printf "ratio, run by run: min %.2f, median %.2f x cat\n", least(ratio, c), median(ratio, c);
  if (p > 0) {
    printf "socat through the server, CPU per MB: min %.4f s, median %.4f s\n", least(peer, p), median(peer, p);
    printf "ratio, run by run: min %.2f, median %.2f x socat through the server\n", least(peerRatio, p), median(peerRatio, p);
  }
  printf "bytes to the line while the report came: min %d, median %d (XON/XOFF among them: median %d)\n", least(line, b), median(line, b), median(flow, b);
  printf "transfer (the inquiry sent, 0.5 s of report delay, to GOT REPORT; 2 ms and 20 ms polls): median %.1f MB/s of wall time\n", median(speed, b);
  printf "the call, report type to GOT REPORT: median %.2f s of wall time\n", median(call, b);
}' "$WORK/runs"
