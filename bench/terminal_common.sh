# Shared by the terminal benchmarks: build if needed, start burolink in its
# own tmux server in the main menu, clean up afterwards. Sourced, not run.
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
BIN=$BUILD/burolink
if [ ! -x "$BIN" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" --target burolink >/dev/null
fi
command -v tmux >/dev/null || { echo "tmux is needed (apt-get install tmux)" >&2; exit 1; }

WORK=$(mktemp -d)
SOCK=burolink-bench-$$
T() { tmux -L "$SOCK" -f "$WORK/tmux.conf" "$@"; }
cleanup() {
  T kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCK"
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

printf 'set -g status off\nset -sg escape-time 0\n' > "$WORK/tmux.conf"
# A configuration file with only the port set, so the program goes straight
# to the main menu.
head -c 624 /dev/zero > "$WORK/BUROLINK.cfg"
printf '\002' | dd of="$WORK/BUROLINK.cfg" bs=1 seek=352 conv=notrunc 2>/dev/null

# Starts the program; it waits for the file "go" so that output can be
# recorded from its first byte.
start_program() {
  T new-session -d -s bench -x 80 -y 25 \
    "cd '$WORK' && while [ ! -e go ]; do sleep 0.02; done; exec env BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none BUROLINK_LPT1='$WORK/printer.out' LC_ALL=C.UTF-8 '$BIN'"
}
go() { touch "$WORK/go"; }

wait_for_text() {
  i=0
  until T capture-pane -p -t bench | grep -q "$1"; do
    i=$((i + 1))
    [ $i -gt 500 ] && { echo "timed out waiting for: $1" >&2; exit 1; }
    sleep 0.02
  done
}

program_pid() { T display-message -p -t bench '#{pane_pid}'; }
