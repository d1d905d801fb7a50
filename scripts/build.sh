#!/usr/bin/env bash
# Configures (once) and builds Quarrow into build/ with Ninja and ccache.
# Arguments name the targets to build (quarrow, quarrow-batch); none: all of them, tests included.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
