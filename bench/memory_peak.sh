#!/bin/sh
# Peak resident memory of burolink capturing a 1 MB and a 30 MB report
# through burosim (--pace 0), on both routes: "/FILE" (Credit.rpt only) and
# printing while the report arrives (BUROLINK_LPT1 a file), and one 64 MB
# line on each. The peak is the
# kernel's VmHWM of the program once "GOT REPORT" shows. Then the PostScript
# job (burolink --postscript) of a 1 MB and a 30 MB report and of one 64 MB
# line, and enscript on the same files, each its own process under
# /usr/bin/time (a small parent: wait4's figure is the child's own).
#   bench/memory_peak.sh
set -eu
. "$(dirname "$0")/process_common.sh"
need tmux; need python3; need /usr/bin/time time
build_targets burolink burosim
write_config

hwm() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status"; }

capture_peak() {  # megabytes, route (file or printer), lines or line
  make_body "$WORK/body.txt" "$1" "${3:-lines}"
  start_sim --pace 0 --connect-delay 1 --prompt-delay 0.2 --report-delay 0.5 --report-file "$WORK/body.txt"
  if [ "$2" = file ]; then start_program /FILE; else start_program; fi
  wait_for_text "Main Menu"; keys A; wait_for_text "Your Initials"; keys AB Enter
  wait_for_text "Personal Information"; keys F10; wait_for_text "TYPE OF REPORT"
  before=$(hwm "$PROGRAM_PID")
  keys F1
  wait_for_text "GOT REPORT" 30000
  after=$(hwm "$PROGRAM_PID")
  sleep 3
  if [ "$2" = file ]; then kept=$(wc -c < "$WORK/Credit.rpt"); else kept=$(wc -c < "$WORK/printer.out"); fi
  printf '  %-28s %3s MB of %-5s: peak %6d KB (%6d KB before the call), %d bytes kept\n' \
    "capture, $2 route" "$1" "${3:-lines}" "$after" "$before" "$kept"
  for pid in $STARTED; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in $STARTED; do while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done; done
  STARTED=""
  T kill-server 2>/dev/null || true
  rm -f "$WORK/Credit.rpt" "$WORK/printer.out"
}

echo "peak resident set (KB):"
for route in file printer; do
  for mb in 1 30; do capture_peak "$mb" "$route"; done
  capture_peak 64 "$route" line
done

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
for case in "1 lines" "30 lines" "64 line"; do
  set -- $case
  make_body "$WORK/Credit.rpt" "$1" "$2"
  size=$(wc -c < "$WORK/Credit.rpt")
  job=$(cd "$WORK" && peak env BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none "$BIN" --postscript Credit.rpt)
  if command -v enscript >/dev/null; then
    peer=$(peak enscript -q -B -p - "$WORK/Credit.rpt")
  else
    peer="(enscript not installed)"
  fi
  printf '  PostScript job, %2s MB of %-5s (%d bytes): burolink --postscript %6s KB, enscript %6s KB\n' \
    "$1" "$2" "$size" "$job" "$peer"
done
version=$(peak env BUROLINK_COM1=none BUROLINK_COM2=none BUROLINK_COM3=none BUROLINK_COM4=none "$BIN" --version)
echo "  burolink --version (the program doing nothing): $version KB"
