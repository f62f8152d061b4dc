#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" --test
cd "$top"
"$top/scripts/build.sh" -DBUROLINK_WERROR=ON -DBUROLINK_TESTS=ON
cd build
ctest --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@"
