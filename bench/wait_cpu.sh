#!/bin/sh
# CPU used while burolink waits, in each of its kinds of wait, beside picocom
# and tio idling on a pseudo-terminal in the same run. The program runs in
# tmux (80 x 25, TERM=xterm-256color) with COM2 on burosim.
#   bench/wait_cpu.sh [seconds per wait]        (default 10)
set -eu
. "$(dirname "$0")/process_common.sh"
DURATION=${1:-10}
need tmux; need python3
build_targets burolink burosim
write_config

stop_all() {
  for pid in $STARTED; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in $STARTED; do while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done; done
  STARTED=""
  rm -f "$WORK/Credit.rpt"
}

# Main menu, through initials, to the customer form and on to a call.
to_menu() { start_program; wait_for_text "Main Menu"; }
to_form() {
  to_menu; keys A; wait_for_text "Your Initials"; keys AB Enter
  wait_for_text "Personal Information"
}
to_call() {
  # Equifax is the only bureau with a code: the report type starts its call.
  to_form; keys F10; wait_for_text "TYPE OF REPORT"; keys F1
  wait_for_text "CALLING EQUIFAX"
}

echo "what                                 wall      CPU     stat      sched   wake-ups"
start_sim; to_menu; sleep 1
measure_cpu "burolink, main menu" "$PROGRAM_PID" "$DURATION"; stop_all

start_sim; to_form; sleep 1
measure_cpu "burolink, customer form field" "$PROGRAM_PID" "$DURATION"; stop_all

# From 1 s into the try: the dial command and its echo, then the modem's
# NO CARRIER after 5 s (bytes the loop reads and does not act on). From 8 s
# on: the wait alone, until the 35 s limit.
start_sim --no-answer 99; to_call; wait_for_text "Dialing, Try # 1"; sleep 1
measure_cpu "burolink, dial wait from 1 s" "$PROGRAM_PID" "$DURATION"; stop_all
start_sim --no-answer 99; to_call; wait_for_text "Dialing, Try # 1"; sleep 8
measure_cpu "burolink, dial wait from 8 s" "$PROGRAM_PID" "$DURATION"; stop_all

start_sim --no-prompt equifax:1 --connect-delay 1; to_call; wait_for_text "CONNECTED"; sleep 3
measure_cpu "burolink, prompt wait (withheld)" "$PROGRAM_PID" "$DURATION"; stop_all

start_sim --no-prompt equifax:3 --connect-delay 1 --prompt-delay 0.2; to_call
wait_for_text "GETTING REPORT"; sleep 2
measure_cpu "burolink, capture on a silent line" "$PROGRAM_PID" "$DURATION"; stop_all

# The peers: serial terminals on a burosim device, in the same tmux.
peer() {
  start_sim
  T new-session -d -s peer -x 80 -y 25 "exec env TERM=xterm-256color $*"
  sleep 1
  pid=$(T display-message -p -t peer '#{pane_pid}')
  STARTED="$STARTED $pid"
  measure_cpu "$1 idling on a pty" "$pid" "$DURATION"; stop_all
}
if command -v picocom >/dev/null; then peer picocom -q "$WORK/com2"; else echo "picocom: not installed (apt-get install picocom)"; fi
if command -v tio >/dev/null; then peer tio "$WORK/com2"; else echo "tio: not installed (apt-get install tio)"; fi
echo "(stat: utime + stime from /proc/PID/stat over wall time; sched: /proc/PID/schedstat; target: at most 0.5 % of one core)"
