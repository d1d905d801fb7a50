#!/usr/bin/env bash
# One command for the peer benchmarks: set-up, build, then compare
# quarrow-batch with curl and wget against a private nginx on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec /usr/bin/python3 bench/peers.py "$@"
