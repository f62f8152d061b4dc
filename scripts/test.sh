#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
#
#   scripts/test.sh [--sanitize] [ctest options...]
#
# --sanitize builds into build-san with AddressSanitizer and UBSan instead,
# and runs the same tests there, the real programs the tests start included;
# what the sanitizers report in a process whose output nobody reads is kept
# in a folder of logs, and any such report fails the run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
"$top/scripts/setup.sh" --test
cd "$top"
jobs="$(( $(nproc) > 8 ? 8 : $(nproc) ))"
if [ $sanitize -eq 1 ]; then
  cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUROLINK_SANITIZE=ON -DBUROLINK_WERROR=ON \
    -DBUROLINK_TESTS=ON -DBUROLINK_BENCH=OFF >/dev/null
  cmake --build build-san -j"$jobs"
  cd build-san
  logs="$(mktemp -d)"
  trap 'rm -rf "$logs"' EXIT
  # Every finding ends its process (a test fails); ASan's also reach the
  # logs from a process in a terminal pane. UBSan under GCC writes to
  # standard error only, and ends the process with SIGABRT.
  export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
else
  "$top/scripts/build.sh" -DBUROLINK_WERROR=ON -DBUROLINK_TESTS=ON
  cd build
fi
status=0
ctest --output-on-failure -j"$jobs" "$@" || status=$?
if [ $sanitize -eq 1 ] && [ -n "$(ls -A "$logs")" ]; then
  echo "the sanitizers reported:" >&2
  cat "$logs"/* >&2
  status=1
fi

# The serial servers run only as the tests' own processes: none may be left
# behind as a service or as an orphan (a process whose parent is gone).
servers_left=0
if [ -d /run/systemd/system ] && systemctl is-active --quiet ser2net.service 2>/dev/null; then
  echo "ser2net.service is running" >&2
  servers_left=1
fi
while read -r pid ppid state name args; do
  case "$name" in ser2net|sredird|socat) ;; *) continue ;; esac
  [[ "$state" == Z* ]] && continue  # ended, not yet reaped
  parent="$(cat "/proc/$ppid/comm" 2>/dev/null || true)"
  # A test's ser2net runs in the foreground (-n) under the test.
  if [ "$ppid" = 1 ] || [ "$parent" = inetd ] || [ "$parent" = xinetd ] ||
     { [ "$name" = ser2net ] && [[ " $args " != *" -n "* ]]; }; then
    echo "a serial server is left running: $pid $args" >&2
    servers_left=1
  fi
done < <(ps -eo pid=,ppid=,stat=,comm=,args=)
[ $servers_left -eq 0 ] || status=1
exit $status
