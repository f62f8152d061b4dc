#!/usr/bin/env bash
# Builds BUROLINK and starts it in this terminal, in the current directory.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
"$top/scripts/build.sh" -DBUROLINK_TESTS=OFF -DBUROLINK_BENCH=OFF >/dev/null
exec "$top/build/burolink" "$@"
