#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" --test
cd "$top"
"$top/scripts/build.sh" -DBUROLINK_WERROR=ON -DBUROLINK_TESTS=ON
cd build
status=0
ctest --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@" || status=$?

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
