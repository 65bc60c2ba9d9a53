#!/usr/bin/env bash
# perekod-cli grep over MEGABYTES MB of Russian help text (gimp-help-ru, kicad-doc-ru) cut into
# files of 50 KB to 2 MB, each in one of koi, dos, win, utf8, iso and mac (bench/grep_corpus.py),
# beside grep -rn -F over the same files already in UTF-8, for a rare word, a common one and one
# that is in no file; then perekod-cli grep with -j 1 and -j 2 on the common word. Prints the
# medians of RUNS runs (wall, user and system time, faults, peak) and the ratios. First it checks
# on the held-out fifth of that help, cut into files of 20 to 200 lines, that every line holding
# a word is found and no other (grep_corpus.py check).
#   bench/grep_bench.sh       (MEGABYTES=500 RUNS=3 by default; CHECK=0 leaves the check out)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-3}"
megabytes="${MEGABYTES:-500}"
work="$here/bench/out/grep"
mkdir -p "$work"

source "$here/bench/release_cli.sh"
source "$here/bench/measure.sh"

if [ "${CHECK:-1}" != 0 ]; then
  echo "Every line holding the phrase, and no other (files of 20 to 200 lines in six codes):"
  python3 "$here/bench/grep_corpus.py" check "$cli" "$work" || true
  echo
fi

archive="$work/archive-$megabytes"
if [ ! -d "$archive/mixed" ]; then
  echo "Generating $megabytes MB of files in six codes and their UTF-8 copies in $archive ..."
  python3 "$here/bench/grep_corpus.py" big "$archive.part" "$megabytes"
  mv "$archive.part" "$archive"
fi
files=$(find "$archive/mixed" -type f | wc -l)
echo "$files files, $(( $(du -sb "$archive/mixed" | cut -f1) / 1000000 )) MB in six codes" \
  "($(( $(du -sb "$archive/utf8" | cut -f1) / 1000000 )) MB in UTF-8), median of $runs runs"
# Both read from the page cache, as a second search of an archive does, and both write what
# they find into a file: GNU grep stops at the first match when its output is /dev/null.
cat "$archive"/mixed/*/* "$archive"/utf8/*/* >/dev/null

# A search that finds nothing ends with status 1, which is no failure here (a shell around
# both sides, so that each pays its start alike).
found_or_not=(bash -c '"$@" || [ $? -eq 1 ]' found-or-not)

header
for word in Инкскейп кривая слой; do
  echo "  $word: in $(grep -rlF "$word" "$archive/utf8" | wc -l) of $files files," \
    "$(grep -rhF "$word" "$archive/utf8" | wc -l) lines"
  measure "$work/found.txt" "${found_or_not[@]}" grep -rn -F "$word" "$archive/utf8"
  row "grep -rn -F" $FIGURES
  theirs=$WALL_S
  measure "$work/found.txt" "${found_or_not[@]}" "$cli" grep -r -j 1 "$word" "$archive/mixed"
  row "perekod-cli -j 1" $FIGURES
  echo "    ratio to grep: $(ratio "$WALL_S" "$theirs") (goal: at most 1.5)"
done
measure "$work/found.txt" "$cli" grep -r -j 1 слой "$archive/mixed"
one=$WALL_S
measure "$work/found.txt" "$cli" grep -r -j 2 слой "$archive/mixed"
row "perekod-cli -j 2" $FIGURES
two=$WALL_S
echo "  -j 2 speed-up on слой: $(ratio "$one" "$two") (goal: at least 1.6)"
echo "  load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
