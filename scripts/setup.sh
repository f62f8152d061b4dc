#!/usr/bin/env bash
# Installs what this project needs beyond a fresh machine: as root with
# apt-get, otherwise it names the packages that are missing.
set -euo pipefail

want_build=(cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev)
# ser2net, sredird and socat are the serial servers the tests run as real
# peers; each test starts its own process, never the package's service.
want_test=(libgtest-dev googletest libbenchmark-dev tmux ghostscript
           dpkg-dev file binutils man-db groff-base lintian ser2net sredird socat)

want_package=(dpkg-dev file binutils)

# The peers the benchmarks measure the program beside.
want_bench=(cmake g++ make tmux python3 picocom tio enscript a2ps paps)

needed=("${want_build[@]}")
[ "${1:-}" = "--test" ] && needed+=("${want_test[@]}")
[ "${1:-}" = "--package" ] && needed+=("${want_package[@]}")
[ "${1:-}" = "--bench" ] && needed+=("${want_bench[@]}")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Debian's ser2net enables its service with the package's configuration,
# which serves /dev/ttyS0 and ttyS1 (often the console) on localhost ports.
# Nothing here may leave that running or enabled.
keep_ser2net_service_off() {
  if command -v deb-systemd-helper >/dev/null; then
    deb-systemd-helper disable ser2net.service >/dev/null 2>&1 || true
  fi
  if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
    systemctl disable --now ser2net.service >/dev/null 2>&1 || true
  fi
  if [ -x /etc/init.d/ser2net ] && command -v update-rc.d >/dev/null; then
    update-rc.d ser2net disable >/dev/null 2>&1 || true
    [ -s /run/ser2net.pid ] && /etc/init.d/ser2net stop >/dev/null 2>&1 || true
  fi
}

# True when ser2net's configuration is still the package's own.
ser2net_config_untouched() {
  local sum
  sum="$(dpkg-query -W -f='${Conffiles}\n' ser2net 2>/dev/null | awk '$1 == "/etc/ser2net.yaml" {print $2}')"
  [ -n "$sum" ] && [ -f /etc/ser2net.yaml ] && [ "$(md5sum < /etc/ser2net.yaml | cut -d' ' -f1)" = "$sum" ]
}

missing=()
for pkg in "${needed[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # No service a package brings may start while it is installed.
    own_policy=""
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      own_policy=/usr/sbin/policy-rc.d
      printf '#!/bin/sh\nexit 101\n' > "$own_policy"
      chmod 755 "$own_policy"
    fi
    status=0
    apt-get update -qq >/dev/null || true
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || status=$?
    [ -n "$own_policy" ] && rm -f "$own_policy"
    [ $status -eq 0 ] || exit $status
    case " ${missing[*]} " in *" ser2net "*) keep_ser2net_service_off ;; esac
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# A ser2net installed before this rule, its configuration never changed:
# its service has nothing to serve but the console.
if [ "${1:-}" = "--test" ] && [ "$(id -u)" = 0 ] && installed ser2net && ser2net_config_untouched; then
  keep_ser2net_service_off
fi
exit 0
