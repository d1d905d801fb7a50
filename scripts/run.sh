#!/usr/bin/env bash
# Set-up, build and start Quarrow. Arguments go to the program (a quarw:// link).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/src/quarrow "$@"
