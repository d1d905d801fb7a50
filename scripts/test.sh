#!/usr/bin/env bash
# Set-up, build and run the whole test suite. The tests start their own
# servers on 127.0.0.1; GUI tests run offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
