#!/usr/bin/env bash
# Builds the Release build incrementally and runs the program.
#   ./run.sh [FILE]        the window, reading FILE when given
#   ./run.sh --cli ARGS    perekod-cli ARGS (also ./run.sh view|hex|stats|convert|detect|repair ...)
#   ./run.sh --package     the .deb (Release), installed with: sudo apt install ./build/package/perekod_*.deb
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/scripts/setup.sh"
# Quiet when the build succeeds; the compiler's messages when it fails.
quiet() { bash "$here/scripts/quiet.sh" "$@"; }
# The Release builds share their compiled files through ccache where it is installed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$here"
fi

if [ "${1:-}" = --package ]; then
  # A build of its own without tests or benchmarks: cpack installs everything the build makes.
  pkg="$here/build/package"
  quiet cmake -S "$here" -B "$pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRECODE_TESTS=OFF \
    -DRECODE_BENCH=OFF "${launcher[@]}"
  quiet cmake --build "$pkg" -j"$(nproc)"
  rm -f "$pkg"/*.deb
  (cd "$pkg" && quiet cpack)
  deb="$(ls "$pkg"/*.deb)"
  echo "$deb"
  echo "Install it with: sudo apt install $deb" >&2
  exit 0
fi

release="$here/build/release"
quiet cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
# The programs' names and paths, as CMake made them (window_target is empty where Qt was not found).
source "$release/programs.sh"
# Only the two programs: the tests, benchmarks and fuzz drivers are not needed to run them.
targets=("$cli_target")
[ -n "$window_target" ] && targets+=("$window_target")
quiet cmake --build "$release" -j"$(nproc)" --target "${targets[@]}"

case "${1:-}" in
  --cli) shift; exec "$cli_program" "$@" ;;
  # The CLI's verbs go to the CLI; anything else names a file for the window.
  view|hex|stats|convert|detect|repair) exec "$cli_program" "$@" ;;
esac
if [ -z "$window_program" ]; then
  echo "The window was not built (Qt 6 was not found); './run.sh --cli view FILE' reads FILE" >&2
  echo "with the command-line front end." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (for example run 'Xvfb :1 & export DISPLAY=:1'), or use" >&2
  echo "'./run.sh --cli view FILE' for the command-line front end." >&2
  exit 1
fi
exec "$window_program" "$@"
