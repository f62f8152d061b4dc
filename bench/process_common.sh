# Shared by the whole-process benchmarks (sourced, not run): the Release
# build in build-bench, a work directory with a BUROLINK.cfg that knows the
# Equifax service of burosim on COM2, a private tmux server, and clean-up of
# exactly the processes started here.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
BIN=$BUILD/burolink
SIM=$BUILD/burosim
WORK=$(mktemp -d)
build_targets() {
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$BUILD" -j"$(nproc)" --target "$@" > "$WORK/build.log" 2>&1 ||
    { cat "$WORK/build.log" >&2; exit 1; }
}
need() { command -v "$1" >/dev/null || { echo "$1 is needed (apt-get install ${2:-$1})" >&2; exit 1; }; }

SOCK=burolink-bench-$$
STARTED=""  # process ids this script started, ended by id on exit
T() { tmux -L "$SOCK" -f "$WORK/tmux.conf" "$@"; }
cleanup() {
  for pid in $STARTED; do kill -TERM "$pid" 2>/dev/null || true; done
  T kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCK"
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
printf 'set -g status off\nset -sg escape-time 0\n' > "$WORK/tmux.conf"

# The configuration: COM2, Equifax with burosim's default number and code,
# 2400 bit/s, no PostScript printer, no field-end beep.
write_config() {
  python3 - "$WORK/BUROLINK.cfg" <<'EOF'
import struct, sys
rec = bytearray(624)
def text(offset, width, value):
    rec[offset:offset + width] = value.encode().ljust(width, b' ')[:width]
def block(offset, phone, code, speed, init):
    text(offset, 25, phone); text(offset + 25, 24, code)
    struct.pack_into('<i', rec, offset + 49, speed); text(offset + 53, 35, init)
block(0, '1-800-555-0103', '', 1200, 'ATV1X4M1F4%C0\\N0')         # TRW: not used
block(88, '1-800-555-0102', '', 2400, 'ATV1X4M1F5%C0\\N0')        # Trans Union: not used
block(176, '1-800-555-0101', '482KM35-70', 2400, 'ATV1X4M1F5%C0\\N0')
struct.pack_into('<hh', rec, 352, 2, 0)     # COM2, standard IRQ
text(395, 25, 'ATDT')
struct.pack_into('<hh', rec, 444, -2, -2)   # no PostScript printer, no beep
text(448, 20, 'ATZ')
open(sys.argv[1], 'wb').write(rec)
EOF
}

# A report body of that many megabytes: 80-byte lines, CR LF, blanks up to
# the size; or, with "line", one line of that many bytes.
make_body() {
  python3 - "$1" "$2" "${3:-lines}" <<'PY'
import sys
path, size, kind = sys.argv[1], int(float(sys.argv[2]) * 1000 * 1000), sys.argv[3]
with open(path, 'wb') as out:
    if kind == 'line':
        block = b'ABCDEFGHIJ' * 6553 + b'ABCDEF'
        written = 0
        while written < size:
            piece = block[:size - written]
            out.write(piece)
            written += len(piece)
        out.write(b'\r\n')
    else:
        line = 0
        written = 0
        while written + 80 <= size:
            line += 1
            text = ('%07d SMITH, JOHN Q  SSN 123-45-6789  ACCT 00012345  OPENED 03/96  HIGH 12500' % line)[:78]
            out.write(text.ljust(78).encode() + b'\r\n')
            written += 80
        out.write(b' ' * (size - written))
PY
}

# burosim on $WORK/com2 with the given options; its pid joins STARTED. With
# VIA set, ser2net is started in front of it.
start_sim() {
  "$SIM" --link "$WORK/com2" "$@" > "$WORK/sim.out" 2>&1 &
  SIM_PID=$!
  STARTED="$STARTED $SIM_PID"
  i=0
  until [ -L "$WORK/com2" ]; do
    i=$((i + 1)); [ $i -gt 250 ] && { echo "burosim did not start" >&2; exit 1; }
    sleep 0.02
  done
  start_server
}

# ser2net in front of burosim's link, when VIA is tcp or rfc2217: COM2 is
# then that address instead of the link. Its pid joins STARTED.
start_server() {
  [ -n "${VIA:-}" ] || return 0
  need ser2net
  PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  case "$VIA" in
    tcp) ACCEPTER="tcp,127.0.0.1,$PORT" ;;
    rfc2217) ACCEPTER="telnet(rfc2217),tcp,127.0.0.1,$PORT" ;;
    *) echo "VIA is tcp or rfc2217" >&2; exit 1 ;;
  esac
  printf 'connection: &bench\n  accepter: %s\n  connector: serialdev,%s,2400e71,local\n' \
    "$ACCEPTER" "$WORK/com2" > "$WORK/ser2net.yaml"
  ser2net -n -d -c "$WORK/ser2net.yaml" > "$WORK/ser2net.log" 2>&1 &
  STARTED="$STARTED $!"
  COM2="$VIA://127.0.0.1:$PORT"
  i=0
  until grep -q "$(printf '0100007F:%04X' "$PORT") 00000000:0000 0A" /proc/net/tcp; do
    i=$((i + 1)); [ $i -gt 250 ] && { echo "ser2net did not start" >&2; cat "$WORK/ser2net.log" >&2; exit 1; }
    sleep 0.02
  done
}

# burolink in the tmux server, in $WORK, COM2 on burosim (or its server), the rest none.
start_program() {
  T new-session -d -s bench -x 80 -y 25 \
    "cd '$WORK' && exec env TERM=xterm-256color LC_ALL=C.UTF-8 BUROLINK_COM1=none BUROLINK_COM2='${COM2:-$WORK/com2}' BUROLINK_COM3=none BUROLINK_COM4=none BUROLINK_LPT1='$WORK/printer.out' ${WRAP:-} '$BIN' $*"
  i=0
  until PROGRAM_PID=$(T display-message -p -t bench '#{pane_pid}' 2>/dev/null) && [ -n "$PROGRAM_PID" ]; do
    i=$((i + 1)); [ $i -gt 250 ] && { echo "burolink did not start" >&2; exit 1; }
    sleep 0.02
  done
  STARTED="$STARTED $PROGRAM_PID"
}

screen_shows() { T capture-pane -p -t bench | grep -q -- "$1"; }
wait_for_text() {
  i=0
  until screen_shows "$1"; do
    i=$((i + 1))
    [ $i -gt "${2:-1500}" ] && { echo "timed out waiting for: $1" >&2; T capture-pane -p -t bench >&2; exit 1; }
    sleep 0.02
  done
}
keys() { T send-keys -t bench "$@"; }

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }

# Nanoseconds on a CPU, from the scheduler: the same time as utime + stime,
# without their 10 ms steps.
cpu_ns() { awk '{ print $1 }' "/proc/$1/schedstat"; }
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }

# One line: label, wall seconds, CPU seconds (utime + stime), percent of one
# core by utime + stime and by the scheduler's count, wake-ups a second.
measure_cpu() {
  t0=$(now); c0=$(cpu_ticks "$2"); n0=$(cpu_ns "$2"); w0=$(wakeups "$2")
  sleep "$3"
  t1=$(now); c1=$(cpu_ticks "$2"); n1=$(cpu_ns "$2"); w1=$(wakeups "$2")
  awk -v label="$1" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v n0="$n0" -v n1="$n1" \
      -v w0="$w0" -v w1="$w1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    wall = t1 - t0; cpu = (c1 - c0) / hz; ns = (n1 - n0) / 1e9;
    printf "%-34s %6.1f s  %6.3f s  %6.3f %%  %6.3f %%  %6.1f/s\n", label, wall, cpu,
           100 * cpu / wall, 100 * ns / wall, (w1 - w0) / wall }'
}
