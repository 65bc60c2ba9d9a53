#!/usr/bin/env bash
# Builds the test build (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test:
# the README's commands as a user types them (the window under Xvfb, the CLI, the package), the
# fuzz targets once over their inputs, then the test suites.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
fi
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRECODE_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build build/test -j"$(nproc)"
bash tests/scripts/readme_commands.sh .
bash fuzz/check.sh
cd build/test
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j"$(nproc)"
