#!/usr/bin/env bash
# Builds and runs the whole test suite in the three presets: default (g++),
# asan (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and tsan (clang,
# ThreadSanitizer). Usage: scripts/test.sh [preset...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh

presets=("$@")
((${#presets[@]})) || presets=(default asan tsan)
jobs=$(nproc)

for preset in "${presets[@]}"; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
