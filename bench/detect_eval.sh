#!/usr/bin/env bash
# Accuracy of `perekod-cli detect` beside uchardet and `enca -L ru` on held-out documents, as tables
# of code x length. Installs uchardet and enca when missing, fetches the Russian help packages
# (scripts/detect/detect_corpus.py) into build/detect-corpus, writes the cases to bench/out/;
# then the rows of bench/detect_lang_eval.py.
# PER_CELL=N sets the cases per code, variant and length (default 80); ROWS=lat,ascii measures
# only those rows, PEERS=no only perekod-cli (see detect_eval.py).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

bash "$here/scripts/setup.sh"
missing=()
for tool in uchardet enca; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

source "$here/bench/release_cli.sh"
python3 "$here/bench/detect_eval.py" "$here/build/detect-corpus" "$cli" "$here/bench/out/detect-eval"
# Stray bytes, printable ASCII, Western and other Cyrillic languages, and how often a certain
# answer is wrong, on the texts of scripts/eval/lang_corpus.py (fetched once).
[[ -s "$here/build/lang-corpus/bg.txt" ]] || python3 "$here/scripts/eval/lang_corpus.py"
python3 "$here/bench/detect_lang_eval.py" "$here/build/lang-corpus" "$cli" \
  "$here/bench/out/detect-lang-eval"
