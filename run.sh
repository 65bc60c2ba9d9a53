#!/usr/bin/env bash
# Builds the Release build incrementally and runs the program.
#   ./run.sh [FILE]        the window, reading FILE when given
#   ./run.sh --cli ARGS    perekod-cli ARGS (also ./run.sh view|hex|stats|convert ...)
#   ./run.sh --package     the .deb (Release), installed with: sudo apt install ./build/package/perekod_*.deb
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/scripts/setup.sh"
# Quiet when the build succeeds; the compiler's messages when it fails.
quiet() { bash "$here/scripts/quiet.sh" "$@"; }

if [ "${1:-}" = --package ]; then
  # A build of its own without tests or benchmarks: cpack installs everything the build makes.
  pkg="$here/build/package"
  quiet cmake -S "$here" -B "$pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRECODE_TESTS=OFF \
    -DRECODE_BENCH=OFF
  quiet cmake --build "$pkg" -j"$(nproc)"
  rm -f "$pkg"/perekod_*.deb
  (cd "$pkg" && quiet cpack)
  deb="$(ls "$pkg"/perekod_*.deb)"
  echo "$deb"
  echo "Install it with: sudo apt install $deb" >&2
  exit 0
fi

quiet cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only the two programs: the tests, benchmarks and fuzz drivers are not needed to run them.
targets=(perekod-cli)
# The window is configured only where Qt is found.
[ -d "$here/build/release/recode" ] && targets+=(recode)
quiet cmake --build "$here/build/release" -j"$(nproc)" --target "${targets[@]}"

case "${1:-}" in
  --cli) shift; exec "$here/build/release/cli/perekod-cli" "$@" ;;
  # The CLI's verbs go to the CLI; anything else names a file for the window.
  view|hex|stats|convert) exec "$here/build/release/cli/perekod-cli" "$@" ;;
esac
if [ -x "$here/build/release/recode/recode" ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: set DISPLAY (for example run 'Xvfb :1 & export DISPLAY=:1'), or use" >&2
    echo "'./run.sh --cli view FILE' for the command-line front end." >&2
    exit 1
  fi
  exec "$here/build/release/recode/recode" "$@"
fi
exec "$here/build/release/cli/perekod-cli" "$@"
