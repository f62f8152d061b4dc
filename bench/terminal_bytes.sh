#!/bin/sh
# Bytes burolink writes to the terminal: the first full screen (main menu on
# the desktop, set-up strings included) and one Down key in the main menu.
#   bench/terminal_bytes.sh
set -eu
. "$(dirname "$0")/terminal_common.sh"

OUT=$WORK/output.bytes
: > "$OUT"
size() { wc -c < "$OUT" | tr -d ' '; }
# Waits until the program has written nothing more for half a second.
settle() {
  last=-1; quiet=0
  while [ $quiet -lt 10 ]; do
    now=$(size)
    if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
    sleep 0.05
  done
}

start_program
T pipe-pane -o -t bench "cat >> '$OUT'"
go
wait_for_text "Main Menu"
settle
first=$(size)

T send-keys -t bench Down
settle
down=$(( $(size) - first ))

before=$(size)
T send-keys -t bench Up
settle
up=$(( $(size) - before ))

before=$(size)
T send-keys -t bench Escape
wait_for_text "Exit BUROLINK?"
settle
question=$(( $(size) - before ))

printf 'first full screen (desktop and main menu): %s bytes\n' "$first"
printf 'one Down key in the main menu:             %s bytes\n' "$down"
printf 'one Up key back:                           %s bytes\n' "$up"
printf 'ESC, the exit question box:                %s bytes\n' "$question"
kill -TERM "$(program_pid)"
