#!/usr/bin/env bash
# Times perekod-cli convert over FILES files of 100 KB (KOI-8 to UTF-8 into a folder) with -j 1
# and with -j 2, and prints the medians of RUNS runs of each (wall, user and system time, faults,
# peak) and the speed-up.
#   bench/batch_bench.sh            (FILES=1000 RUNS=3 by default)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-3}"
files="${FILES:-1000}"
work="$here/bench/out/batch"
mkdir -p "$work"

source "$here/bench/release_cli.sh"
source "$here/bench/measure.sh"

input="$work/in-$files"
if [ ! -d "$input" ]; then
  echo "Generating $files files of 100 KB in $input ..."
  megabytes=$(((files + 9) / 10))
  python3 "$here/bench/make_text.py" "$work/text.koi" "$megabytes"
  mkdir -p "$input"
  split -b 100000 -a 5 -d --additional-suffix=.koi "$work/text.koi" "$input/part-"
  ls "$input" | sort | tail -n +$((files + 1)) | sed "s|^|$input/|" | xargs -r rm -f
  rm -f "$work/text.koi"
fi

# with_jobs N : the figures of RUNS conversions of every file with -j N, each into an empty folder.
with_jobs() {
  measure --remove "$work/out" /dev/null "$cli" convert --from koi --to utf8 -j "$1" \
    --quiet -r -d "$work/out" "$input"
  row "-j $1" $FIGURES
}

echo "$(ls "$input" | wc -l) files of 100 KB, KOI-8 to UTF-8 into a folder, median of $runs runs"
header
with_jobs 1; one=$WALL_S
with_jobs 2; two=$WALL_S
echo "  speed-up: $(ratio "$one" "$two") (goal: at least 1.6)"
# Other programs on the cores take their share from -j 2 first: the figure means little unless
# this is well below the number of cores.
echo "  load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
rm -rf "$work/out"
