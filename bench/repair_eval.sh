#!/usr/bin/env bash
# How well `perekod-cli repair` undoes text read in the wrong code, on held-out documents of the
# Russian help packages (scripts/detect/detect_corpus.py fetches them into build/detect-corpus):
# damaged texts restored exactly by chain and length, clean texts left alone — Russian, English
# and the lines of eight other languages (scripts/eval/lang_corpus.py fetches them into
# build/lang-corpus) in UTF-8 and their older codes —, the goals, and the speed. PER_CELL=N sets
# the cases per chain and length (default 60), CLEAN=N the clean lines per language and code
# (default 400), SPEED=0 leaves the speed out. The tables go to bench/out/repair-eval/report.txt,
# each case that went wrong to bench/out/repair-eval/failures.txt. Then bench/lines_eval.py: texts
# of mixed codes read line by line (CASES=N, SPEED=0), into bench/out/lines-eval/report.txt.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

source "$here/bench/release_cli.sh"
langs="$here/build/lang-corpus"
[ -s "$langs/sr.txt" ] || python3 "$here/scripts/eval/lang_corpus.py" "$langs"
python3 "$here/bench/repair_eval.py" "$here/build/detect-corpus" "$langs" "$cli" \
  "$here/bench/out/repair-eval"
# Mixed codes by line: blocks of held-out text in random codes, read by --from auto-lines.
python3 "$here/bench/lines_eval.py" "$here/build/detect-corpus" "$cli" "$here/bench/out/lines-eval"
