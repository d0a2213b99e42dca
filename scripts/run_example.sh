#!/usr/bin/env bash
# Builds libtoolkit.so (preset default) and runs its example.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh

cmake --preset default
cmake --build --preset default -j "$(nproc)" --target shared_memory_example
./build/default/examples/shared_memory_example
