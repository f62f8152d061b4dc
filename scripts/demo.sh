#!/usr/bin/env bash
# Demonstration without any hardware: burosim (the simulated Hayes modem and
# the three bureaus' dial-in services) on a pseudo-terminal as COM2, and
# BUROLINK in this terminal with a configuration that signs on to all three.
#
#   scripts/demo.sh [--dir DIR] [--printer TARGET] [--build-dir DIR] [/FILE]
#
# No real serial device is ever opened: COM2 is burosim's pseudo-terminal and
# the other three ports are set to none.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  cat <<'EOF'
Usage: scripts/demo.sh [options] [/FILE]
Builds BUROLINK and burosim, writes a demo configuration, starts burosim on a
pseudo-terminal and runs BUROLINK in this terminal with that device as COM2.

  --dir DIR             the demo directory (default: ./burolink-demo); it gets a
                        fresh BUROLINK.cfg, the modem link, printer.txt,
                        Credit.rpt and burosim.log
  --printer TARGET      BUROLINK_LPT1 for the demo (default: DIR/printer.txt);
                        '|lp' prints through CUPS
  --build-dir DIR       use the programs already built in DIR (burolink and
                        burosim); skips the package check and the build
  --write-config FILE   only write the demo configuration to FILE and end
  /FILE                 capture every report to Credit.rpt instead of printing
  --help                this text

In BUROLINK: A, your initials, Enter, type an applicant, F10, F1 (standard
report), F10 (all listed bureaus). X, y, Enter ends the demo.
EOF
}

# --- the 624-byte BUROLINK.cfg -------------------------------------------
# The record is little-endian and laid out as src/config/ConfigRecord.h says:
#   0 TRW, 88 Trans Union, 176 Equifax, each block:
#       +0 phoneNumber[25] +25 password[24] +49 modemSpeed (int32) +53 modemInitString[35]
#   264 reserved[88]  352 comPort (int16)  354 irq (int16)  356 reserved[39]
#   395 dialString[25]  420 reserved[4]  424 preamble[5]  429 hostName[6]
#   435 uicCode[9]  444 postScriptPrinter (int16)  446 fieldEndBeep (int16)
#   448 modemResetString[20]  468 reserved[156]
# Text fields are blank-padded. The codes are burosim's default sign-on codes.

text() { printf '%-*.*s' "$2" "$2" "$1"; }
zeros() { head -c "$1" /dev/zero; }
int16() { printf "\\x$(printf '%02x' $(($1 & 255)))\\x$(printf '%02x' $((($1 >> 8) & 255)))"; }
int32() { int16 $(($1 & 65535)); int16 $((($1 >> 16) & 65535)); }

bureau_block() {  # number, sign-on code, speed, initialisation string
  text "$1" 25
  text "$2" 24
  int32 "$3"
  text "$4" 35
}

write_demo_config() {
  local file="$1" yes=1 no=$((65536 - 2))
  {
    bureau_block "1-800-555-0103" "907318KQW" 1200 'ATV1X4M1F4%C0\N0'   # TRW
    bureau_block "1-800-555-0102" "Q8047,612" 2400 'ATV1X4M1F5%C0\N0'   # Trans Union
    bureau_block "1-800-555-0101" "482KM35-70" 2400 'ATV1X4M1F5%C0\N0'  # Equifax
    zeros 88
    int16 2      # comPort: the modem is on COM2
    int16 0      # irq
    zeros 39
    text "ATDT" 25
    zeros 4
    text "TCA1" 5
    text "HOST01" 6
    text "123456789" 9
    int16 "$no"  # postScriptPrinter
    int16 "$yes" # fieldEndBeep
    text "ATZ" 20
    zeros 156
  } >"$file.tmp"
  local size
  size=$(wc -c <"$file.tmp")
  if [ "$size" -ne 624 ]; then
    rm -f "$file.tmp"
    echo "demo: the configuration came out $size bytes instead of 624" >&2
    return 1
  fi
  chmod 600 "$file.tmp"
  mv -f "$file.tmp" "$file"
}

# --- options ---------------------------------------------------------------
demo_dir="$PWD/burolink-demo"
printer=""
build_dir=""
program_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) demo_dir="${2:?--dir needs a directory}"; shift 2 ;;
    --printer) printer="${2:?--printer needs a target}"; shift 2 ;;
    --build-dir) build_dir="${2:?--build-dir needs a directory}"; shift 2 ;;
    --write-config) write_demo_config "${2:?--write-config needs a file}"; exit ;;
    --help|-h) usage; exit 0 ;;
    *) program_args+=("$1"); shift ;;
  esac
done

# The program runs in the demo directory: relative paths are taken from here.
case "$build_dir" in ""|/*) ;; *) build_dir="$PWD/$build_dir" ;; esac
case "$printer" in ""|/*|"|"*) ;; *) printer="$PWD/$printer" ;; esac

if [ -z "$build_dir" ]; then
  "$top/scripts/setup.sh"
  echo "Building BUROLINK and burosim in $top/build ..."
  "$top/scripts/build.sh" -DBUROLINK_TESTS=OFF -DBUROLINK_BENCH=OFF >/dev/null
  build_dir="$top/build"
fi
burolink="$build_dir/burolink"
burosim="$build_dir/burosim"
for program in "$burolink" "$burosim"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is missing; build first (scripts/build.sh)" >&2
    exit 1
  fi
done

mkdir -p "$demo_dir"
demo_dir="$(cd "$demo_dir" && pwd)"
printer="${printer:-$demo_dir/printer.txt}"
if [ "$printer" = "$demo_dir/printer.txt" ]; then
  : >"$demo_dir/printer.txt"  # this run's printout only
  chmod 600 "$demo_dir/printer.txt"
fi
write_demo_config "$demo_dir/BUROLINK.cfg"

# --- burosim in the background -------------------------------------------
link="$demo_dir/modem"
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

rm -f "$demo_dir/burosim.out"
# Shorter than a real call: three seconds to connect, 960 characters a second.
"$burosim" --link "$link" --connect-delay 3 --pace 960 --log "$demo_dir/burosim.log" \
  >"$demo_dir/burosim.out" 2>&1 </dev/null &
sim_pid=$!
# burosim prints its device once the link is in place.
for _ in $(seq 100); do
  [ -s "$demo_dir/burosim.out" ] && [ -L "$link" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    sim_pid=""
    echo "demo: burosim did not start:" >&2
    cat "$demo_dir/burosim.out" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -L "$link" ]; then
  echo "demo: burosim made no device link at $link" >&2
  exit 1
fi

# --- BUROLINK in this terminal ---------------------------------------------
cd "$demo_dir"
status=0
BUROLINK_COM1=none BUROLINK_COM2="$link" BUROLINK_COM3=none BUROLINK_COM4=none \
  BUROLINK_LPT1="$printer" \
  BUROLINK_ORGANISATION="${BUROLINK_ORGANISATION:-DEMO LOAN OFFICE}" \
  "$burolink" ${program_args[@]+"${program_args[@]}"} || status=$?
stop_sim

echo
echo "The demo has ended. Its files are in $demo_dir:"
if [ "$printer" = "$demo_dir/printer.txt" ]; then
  echo "  printer.txt   the printout: each report with its header and a form feed"
else
  echo "  (the printout went to $printer)"
fi
if [ "$demo_dir/Credit.rpt" -nt "$demo_dir/BUROLINK.cfg" ]; then
  echo "  Credit.rpt    the last report captured"
fi
echo "  burosim.log   every byte BUROLINK sent to the modem"
exit "$status"
