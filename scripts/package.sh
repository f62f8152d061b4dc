#!/usr/bin/env bash
# Builds the Debian package build/burolink_<version>_<arch>.deb.
# Install it with: sudo apt install ./build/burolink_*.deb
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" --package
"$top/scripts/build.sh" -DBUROLINK_TESTS=OFF -DBUROLINK_BENCH=OFF "$@" >/dev/null
cd "$top/build"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
cpack -G DEB -B "$top/build" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
ls "$top"/build/burolink_*.deb
