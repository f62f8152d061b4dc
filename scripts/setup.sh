#!/usr/bin/env bash
# Installs what this project needs beyond a fresh machine: as root with
# apt-get, otherwise it names the packages that are missing.
set -euo pipefail

want_build=(cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev)
want_test=(libgtest-dev googletest libbenchmark-dev tmux ghostscript
           dpkg-dev file binutils man-db groff-base lintian ser2net)

want_package=(dpkg-dev file binutils)

# The peers the benchmarks measure the program beside.
want_bench=(cmake g++ make tmux python3 picocom tio enscript a2ps paps)

needed=("${want_build[@]}")
[ "${1:-}" = "--test" ] && needed+=("${want_test[@]}")
[ "${1:-}" = "--package" ] && needed+=("${want_package[@]}")
[ "${1:-}" = "--bench" ] && needed+=("${want_bench[@]}")

missing=()
for pkg in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
