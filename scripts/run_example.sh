#!/usr/bin/env bash
# Builds libtoolkit.so and its Java classes (preset default) and runs the
# example Java program: a peer process paints frames into a shared-memory
# segment, and the program copies each into a Java int[] and shows it in a
# native view through the library.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install_deps.sh

cmake --preset default
cmake --build --preset default -j "$(nproc)" \
    --target toolkit toolkit_java frame_example frame_peer
build=build/default
java -Djava.library.path="$build" \
    -cp "$build/java/toolkit.jar:$build/examples/frame_example.jar" \
    com.morvane.trellmoor.examples.FrameExample "$build/examples/frame_peer"
