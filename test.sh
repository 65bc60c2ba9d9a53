#!/usr/bin/env bash
# Builds the test build (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRECODE_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"$(nproc)"
