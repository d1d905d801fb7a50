#!/usr/bin/env bash
# Set-up, build and start Quarrow. Arguments go to the program (a quarw:// link).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Only the window and what it needs; the test command builds everything.
bash scripts/build.sh quarrow
exec build/src/quarrow "$@"
