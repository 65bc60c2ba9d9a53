#!/usr/bin/env bash
# Times the window (bench_window, Release) opening a file through its menu and then bringing the
# hex view forward, beside perekod-cli view --raw of the same file by the same rules and code.
# Each of the RUNS runs is a new process, as when a person starts the window and opens a file:
# later opens in one process reuse the pages the first one faulted in. The window's and the cli's
# runs take turns, so that a change in the machine's load weighs on both sides of a ratio. Prints the medians of the
# open and hex view steps (seconds, user and system seconds, minor faults), the process's peak
# resident size, and window open / cli view. The pairs:
#   classic win   the text of bench/texts.sh (MEGABYTES MB, CR LF) by the classic rules in the
#                 Windows code, as the window starts; offscreen and under a real X server (Xvfb,
#                 the xcb platform). Its lines are the file's own bytes and stay in the file.
#   classic koi   the same file read as KOI-8, whose lines the window sees through the table
#   true win      the same file by the true rules in the Windows code
#   true utf8     prose with ё and signs in UTF-8 (bench/texts.sh's signs) by the true rules
#   short lines   the short lines of bench/texts.sh (MEGABYTES/2 MiB of two-letter lines, some
#                 17.5 million at 100) by the classic rules in KOI-8: the cost of each line
# Then, in runs of their own (a search brings every page of the file in, which would count in
# the peak), the find bar's search for a word the text lacks, which goes through every line;
# and once, the window holding 100 million lines of two letters (287 MiB; MANY_LINES=0 leaves
# it out).
# Goals: open at most 1.1 times the cli's view, the hex view (F4, some 6 million rows) within
# 0.1 s, a peak of at most 0.6 times the file for the 100 MB pairs and 1.5 for the short lines;
# the 100 million lines open.
#   bench/window_bench.sh        (RUNS=5 MEGABYTES=100 by default)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-5}"
megabytes="${MEGABYTES:-100}"
work="$here/bench/out"
mkdir -p "$work"

source "$here/bench/release_cli.sh"
source "$here/bench/measure.sh"
source "$here/bench/texts.sh"
release_build bench_window
window="$release/bench/bench_window"
texts text signs short

# window_run OUT FILE [BENCH_WINDOW OPTIONS...] : one run of bench_window on FILE, a process of
# its own, under /usr/bin/time; appends its key=value line, with the process's peak, to OUT.
window_run() {
  local out="$1" file="$2"
  shift 2
  if ! /usr/bin/time -f 'process_s=%e process_peak_kib=%M' -o "$work/window-time.txt" \
      "$window" "$@" "$file" 1 >"$work/window-run.txt" 2>"$work/stderr.txt"; then
    echo "error: bench_window failed under QT_QPA_PLATFORM=$QT_QPA_PLATFORM" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  echo "$(grep '^run=' "$work/window-run.txt") $(tail -n 1 "$work/window-time.txt")" >>"$out"
}

# window_runs OUT FILE [OPTIONS...] : $runs runs of window_run into a fresh OUT.
window_runs() {
  local i out="$1"
  : >"$out"
  for ((i = 0; i < runs; i++)); do window_run "$@"; done
}

# paired_runs WINDOW_OUT CLI_TIMES FILE "WINDOW OPTIONS" CLI ARGS... : the window and perekod-cli
# in turn, $runs times each, so that a change in the machine's load weighs on both sides alike;
# the cli's timer lines go to CLI_TIMES.
paired_runs() {
  local i out="$1" times="$2" file="$3" options="$4"
  shift 4
  : >"$out"
  : >"$times"
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086 # the options are words
    window_run "$out" "$file" $options
    if ! "$timed" "$times" "$@" >/dev/null 2>"$work/stderr.txt"; then
      echo "error: failed: $*" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    fi
  done
}

# figure KEY FILE : the median of KEY's values in window_runs's lines.
figure() { grep -o "\b$1=[0-9.]*" "$2" | cut -d= -f2 | median; }

# Each pair: a label, the file, bench_window's options, perekod-cli's options.
labels=("classic win" "classic koi" "true win" "true utf8" "short lines")
files=("$text" "$text" "$text" "$signs" "$short")
window_options=("" "--from koi" "--true" "--true --from utf8" "--from koi")
cli_options=("--classic --from win" "--classic --from koi" "--from win" "--from utf8" "--classic --from koi")
# Each pair's goal for the window's peak as a multiple of the file.
peak_goals=(0.6 0.6 0.6 0.6 1.5)

# Letters the text lacks: Ё, Ы and Ъ do not follow one another in Russian.
missing_word="ЁЫЪЁЫЪ"
for k in "${!labels[@]}"; do
  # shellcheck disable=SC2086 # the options are words
  QT_QPA_PLATFORM=offscreen paired_runs "$work/window-offscreen-$k.txt" "$work/cli-times-$k.txt" \
    "${files[$k]}" "${window_options[$k]}" "$cli" view ${cli_options[$k]} --raw "${files[$k]}"
done
QT_QPA_PLATFORM=offscreen window_runs "$work/window-find-offscreen.txt" "$text" --find "$missing_word"
# xvfb-run's own X server, on a free display number (-a), lives only as long as the runs. The
# functions go over as text: xvfb-run is a sh script, and sh drops exported bash functions.
export runs window text work missing_word cli timed
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  bash -c "set -euo pipefail; $(declare -f window_run window_runs paired_runs);
           paired_runs \"\$1\" \"\$3\" \"\$text\" '' \"\$cli\" view ${cli_options[0]} --raw \"\$text\";
           window_runs \"\$2\" \"\$text\" --find \"\$missing_word\"" \
  bash "$work/window-xcb-0.txt" "$work/window-find-xcb.txt" "$work/cli-times-xcb.txt"

# window_row LABEL RUNS_FILE : the window's figures as a table row.
window_row() {
  printf '  %-18s %7.3f %7.3f %7.3f %13.0f %7.3f %11.0f %9s\n' "$1" \
    "$(figure open_s "$2")" "$(figure open_user_s "$2")" "$(figure open_sys_s "$2")" \
    "$(figure open_faults "$2")" "$(figure hex_s "$2")" "$(figure hex_faults "$2")" \
    "$(mib $(($(figure process_peak_kib "$2") * 1024)))"
}

echo "Medians of $runs runs, each a new process"
echo "Window: open through the menu (to the painted text view), then the hex view (F4)"
printf '  %-18s %7s %7s %7s %13s %7s %11s %9s\n' "" "open s" "user s" "sys s" "minor faults" \
  "hex s" "hex faults" "peak MiB"
for k in "${!labels[@]}"; do window_row "${labels[$k]}" "$work/window-offscreen-$k.txt"; done
window_row "classic win, xcb" "$work/window-xcb-0.txt"
echo "perekod-cli view --raw of the same file by the same rules and code (to /dev/null), each run"
echo "right after a window run"
header
cli_figures=()
for k in "${!labels[@]}"; do
  summarize "$work/cli-times-$k.txt"
  cli_figures[$k]=$FIGURES
  row "${labels[$k]}" $FIGURES
done
summarize "$work/cli-times-xcb.txt"
cli_xcb=$FIGURES
row "beside xcb" $FIGURES
# ratios LABEL RUNS_FILE CLI_FIGURES FILE [PEAK_GOAL] : the ratios, and with PEAK_GOAL whether
# they meet the goals (open <= 1.1 of the cli's view, the peak <= PEAK_GOAL of the file).
ratios() {
  local cli_side size open peak verdict=""
  read -r -a cli_side <<<"$3"
  size=$(stat -c %s "$4")
  open=$(ratio "$(figure open_s "$2")" "${cli_side[0]}")
  peak=$(ratio "$(($(figure process_peak_kib "$2") * 1024))" "$size")
  if [ -n "${5:-}" ]; then
    verdict=$(awk -v o="$open" -v p="$peak" -v g="$5" 'BEGIN {
      printf "  (goals open <= 1.1: %s, peak <= %s: %s)", (o != "n/a" && o <= 1.1) ? "met" : "MISSED",
        g, (p != "n/a" && p <= g) ? "met" : "MISSED" }')
  fi
  echo "  $1 ($(basename "$4"), $(mib "$size") MiB): window open / cli view $open," \
       "window peak / file size $peak, cli peak / file size" \
       "$(ratio "$((cli_side[4] * 1024))" "$size")$verdict"
}
for k in "${!labels[@]}"; do
  ratios "${labels[$k]}" "$work/window-offscreen-$k.txt" "${cli_figures[$k]}" "${files[$k]}" \
    "${peak_goals[$k]}"
done
ratios "classic win, xcb" "$work/window-xcb-0.txt" "$cli_xcb" "$text"
for platform in offscreen xcb; do
  runs_file="$work/window-find-$platform.txt"
  printf '  %s: find bar search through all %s lines (none found) %.2f s (user %.2f, sys %.2f, %s faults)\n' \
    "$platform" "$(figure lines "$runs_file")" "$(figure find_s "$runs_file")" \
    "$(figure find_user_s "$runs_file")" "$(figure find_sys_s "$runs_file")" \
    "$(figure find_faults "$runs_file")"
done

# A file of short lines: the cost of each line, not of each byte. One run, offscreen.
if [ "${MANY_LINES:-1}" != 0 ]; then
  many="$work/short-lines-287mib.koi"
  generate "$many" python_maker make_short_lines.py 287
  if ! QT_QPA_PLATFORM=offscreen /usr/bin/time -f 'process_s=%e process_peak_kib=%M' \
      -o "$work/window-time.txt" "$window" "$many" 1 >"$work/window-run.txt" 2>"$work/stderr.txt"; then
    echo "error: bench_window failed on $many" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  echo "$(grep '^run=' "$work/window-run.txt") $(tail -n 1 "$work/window-time.txt")" >"$work/window-many.txt"
  many_size=$(stat -c %s "$many")
  printf '%s (%s MiB, %s lines), one run offscreen: open %.2f s, hex view %.2f s, peak %s MiB (%s of the file)\n' \
    "$(basename "$many")" "$(mib "$many_size")" "$(figure lines "$work/window-many.txt")" \
    "$(figure open_s "$work/window-many.txt")" "$(figure hex_s "$work/window-many.txt")" \
    "$(mib $(($(figure process_peak_kib "$work/window-many.txt") * 1024)))" \
    "$(ratio "$(($(figure process_peak_kib "$work/window-many.txt") * 1024))" "$many_size")"
fi
