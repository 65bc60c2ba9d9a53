#!/usr/bin/env bash
# How well `perekod-cli repair` undoes text read in the wrong code, on held-out documents of the
# Russian help packages (scripts/detect/detect_corpus.py fetches them into build/detect-corpus):
# damaged texts restored exactly by chain and length, clean texts left alone, and the speed.
# PER_CELL=N sets the cases per chain and length (default 60). The tables go to
# bench/out/repair-eval/report.txt as well. Then bench/lines_eval.py: texts of mixed codes read
# line by line (CASES=N, SPEED=0), into bench/out/lines-eval/report.txt.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

source "$here/bench/release_cli.sh"
python3 "$here/bench/repair_eval.py" "$here/build/detect-corpus" "$cli" "$here/bench/out/repair-eval"
# Mixed codes by line: blocks of held-out text in random codes, read by --from auto-lines.
python3 "$here/bench/lines_eval.py" "$here/build/detect-corpus" "$cli" "$here/bench/out/lines-eval"
