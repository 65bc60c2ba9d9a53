#!/usr/bin/env bash
# Times the mail unpacking on a generated mbox (100 MB unless MEGABYTES says otherwise) beside a
# plain read of the same file: the engine's read through perekod-cli (view --raw to /dev/null),
# and, where the window is built, opening it in the window (bench_window, offscreen).
# Prints the median of RUNS runs and the ratio mail / plain.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-3}"
megabytes="${MEGABYTES:-100}"
work="$here/bench/out"
mkdir -p "$work"

source "$here/bench/release_cli.sh"
source "$here/bench/measure.sh"
# Without Qt there is no window to time; the engine's figures stand alone.
release_build bench_window 2>/dev/null || true
window="$release/bench/bench_window"

mbox="$work/letters-${megabytes}mb.mbox"
if [ ! -f "$mbox" ]; then
  echo "Generating $mbox ..."
  python3 "$here/bench/make_mbox.py" "$mbox" "$megabytes"
fi
echo "$(stat -c %s "$mbox") bytes in $mbox"

# cli_time ARGS... : median seconds of perekod-cli view --raw ARGS FILE
cli_time() {
  measure /dev/null "$cli" view --raw "$@" "$mbox"
  echo "$WALL_S"
}

plain=$(cli_time)
mail=$(cli_time --unpack mail)
printf 'engine read (perekod-cli view): plain %.2f s, mail %.2f s, mail/plain %.2f\n' \
  "$plain" "$mail" "$(echo "$mail / $plain" | bc -l)"

if [ -x "$window" ]; then
  plainWindow=$("$window" "$mbox" "$runs" 2>/dev/null | sed -n 's/^open \([0-9.]*\) s.*/\1/p')
  mailWindow=$("$window" --mail "$mbox" "$runs" 2>/dev/null | sed -n 's/^open \([0-9.]*\) s.*/\1/p')
  printf 'window open (bench_window): plain %.2f s, mail %.2f s, mail/plain %.2f\n' \
    "$plainWindow" "$mailWindow" "$(echo "$mailWindow / $plainWindow" | bc -l)"
fi
