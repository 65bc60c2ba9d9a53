#!/usr/bin/env bash
# Times perekod-cli beside the standard tools on generated Russian texts.
# The classic rules (with --classic when perekod-cli --help names it; before that they are the
# default), on KOI-8 texts:
#   view --from koi --raw             vs  iconv -f KOI8-R -t CP1251   (to /dev/null)
#   hex --raw                         vs  xxd                         (to /dev/null)
#   convert --from koi --to dos -o F  vs  iconv -f KOI8-R -t CP866 > F  (F on the same disk)
# on the texts of bench/texts.sh (text, prose, short: the last shows the cost of a line), and
#   big    with BIG=1, about 2 GB of prose copies, convert only: peak memory should stay as on
#          the 100 MB prose and the time grow with the size
# The default rules, on the prose with signs of bench/texts.sh (UTF-8, LF), output to a file:
#   convert --from koi  --to utf8 --lines unix  vs  iconv -f KOI8-R -t UTF-8   (signs_koi)
#   convert --from utf8 --to koi  --lines unix  vs  iconv -f UTF-8 -t KOI8-R   (signs_koi_utf8)
#   convert --from utf8 --to utf8 --lines unix  vs  iconv -f UTF-8 -t UTF-8    (signs)
#   convert --from utf8 --to win  --lines unix  vs  iconv -f UTF-8 -t CP1251   (signs_win_utf8)
#   convert --from win  --to utf8 --lines unix  vs  iconv -f CP1251 -t UTF-8   (signs_win_utf8
#                                                   in Windows-1251, made here by iconv)
#   view --from utf8 > F                        vs  iconv -f UTF-8 -t UTF-8 > F (signs)
# each with its goal: a convert to a file (the sync included) in at most 0.4 of iconv's wall
# time, the view in 0.4; then the same five converts to standard output (> F, no -o), goal 0.3,
# when this perekod-cli writes a convert there. These cases also say whether our output is
# iconv's byte for byte and what perekod-cli said on stderr. The classic cases of short lines
# (view and convert) have the goal 1.0.
# Each case prints, for both sides, the medians of RUNS runs of wall, user and system seconds and
# minor page faults, the highest peak resident size, then wall(ours) / wall(peer) and each peak as
# a multiple of the file size. A summary of the ratios (and goals) closes the output.
#   bench/compare.sh         (RUNS=5 MEGABYTES=100 BIG=0 CASES="classic default" by default)
# CLI=PATH takes a built perekod-cli instead of building one (TIMED=PATH its timer).
# CASES picks the groups: classic, default or both. MEGABYTES=5 RUNS=1 is a quick trial.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-5}"
megabytes="${MEGABYTES:-100}"
big="${BIG:-0}"
cases="${CASES:-classic default}"
work="$here/bench/out"
mkdir -p "$work"

# CLI=PATH times that perekod-cli as it is (TIMED=PATH the timer, by default the one built beside
# it) instead of building the Release build's.
if [ -n "${CLI:-}" ]; then
  cli="$CLI"
  timed="${TIMED:-$(dirname "$CLI")/../bench/timed}"
else
  source "$here/bench/release_cli.sh"
fi
source "$here/bench/measure.sh"
source "$here/bench/texts.sh"

# wanted GROUP : whether CASES names GROUP.
wanted() { [[ " $cases " == *" $1 "* ]]; }

# Once the default rules change, the classic cases must ask for the classic rules to stay
# comparable with earlier figures; a binary that does not know --classic has them as default.
classic=()
cli_help=$("$cli" --help 2>&1 || true)
if [[ $cli_help == *--classic* ]]; then classic=(--classic); fi

if wanted classic; then texts text prose short; fi
if wanted default; then
  texts signs signs_koi signs_koi_utf8 signs_win_utf8
  # The Windows-1251 form of the text that has only characters of that code.
  signs_win="$work/prose-signs-win-${megabytes}mb.win"
  to_win() { iconv -f UTF-8 -t CP1251 "$signs_win_utf8" >"$1"; }
  generate "$signs_win" to_win
fi
# About 2 GB as copies of the prose file, on the same disk, so that it is read as the small
# files are.
copies=$(((2000 + megabytes - 1) / megabytes))
bigfile="$work/prose-${megabytes}mb-x${copies}.koi"
if [ "$big" = 1 ] && wanted classic; then
  cat_copies() { for ((c = 0; c < copies; c++)); do cat "$prose"; done >"$1"; }
  generate "$bigfile" cat_copies
fi

summary=()
ours_out="$work/convert.ours"
peer_out="$work/convert.peer"

# case_block NAME TITLE PEER FILE OURS_FIGURES PEER_FIGURES [GOAL SAME] : one case's block, and
# its summary line under NAME; keeps the figures in CASE_OURS and CASE_PEER. GOAL is the highest
# wall(ours) / wall(peer) aimed at, SAME whether our output was the peer's byte for byte.
case_block() {
  CASE_OURS="$5"
  CASE_PEER="$6"
  local name="$1" title="$2" peer="$3" file="$4" goal="${7:-}" same="${8:-}"
  local size ours_wall ours_peak peer_peak verdict=""
  local -a ours theirs
  read -r -a ours <<<"$5"
  read -r -a theirs <<<"$6"
  size=$(stat -c %s "$file")
  echo
  echo "$title   on $(basename "$file") ($(mib "$size") MiB)"
  header
  row perekod-cli "${ours[@]}"
  row "$peer" "${theirs[@]}"
  ours_wall=$(ratio "${ours[0]}" "${theirs[0]}")
  ours_peak=$(ratio $((ours[4] * 1024)) "$size")
  peer_peak=$(ratio $((theirs[4] * 1024)) "$size")
  if [ -n "$goal" ]; then
    verdict=$(awk -v r="$ours_wall" -v g="$goal" 'BEGIN { print (r != "n/a" && r <= g) ? "met" : "MISSED" }')
    echo "  wall ours/$peer: $ours_wall (goal <= $goal: $verdict)    peak / file size: ours $ours_peak, $peer $peer_peak"
  else
    echo "  wall ours/$peer: $ours_wall    peak / file size: ours $ours_peak, $peer $peer_peak"
  fi
  summary+=("$(printf '%-10s %-6s %-32s %9s %10s %6s %-6s %s' "$name" "$peer" "$(basename "$file")" \
    "$ours_wall" "$ours_peak" "${goal:+<=$goal}" "$verdict" "$same")")
}

# view FILE / hex FILE / convert FILE : one classic case of each kind.
view() {
  local ours goal="${2:-}"
  measure /dev/null "$cli" view "${classic[@]}" --from koi --raw "$1"; ours=$FIGURES
  measure /dev/null iconv -f KOI8-R -t CP1251 "$1"
  case_block view "view ${classic[*]:+${classic[*]} }--from koi --raw  vs  iconv -f KOI8-R -t CP1251" \
    iconv "$1" "$ours" "$FIGURES" "$goal"
}
hex() {
  local ours
  measure /dev/null "$cli" hex "${classic[@]}" --raw "$1"; ours=$FIGURES
  measure /dev/null xxd "$1"
  case_block hex "hex ${classic[*]:+${classic[*]} }--raw  vs  xxd" xxd "$1" "$ours" "$FIGURES"
}
convert() {
  local ours goal="${2:-}"
  measure --remove "$ours_out" /dev/null "$cli" convert "${classic[@]}" --from koi --to dos \
    -o "$ours_out" "$1"
  ours=$FIGURES
  measure --remove "$peer_out" "$peer_out" iconv -f KOI8-R -t CP866 "$1"
  case_block convert \
    "convert ${classic[*]:+${classic[*]} }--from koi --to dos -o FILE  vs  iconv -f KOI8-R -t CP866 > FILE" \
    iconv "$1" "$ours" "$FIGURES" "$goal"
  rm -f "$ours_out" "$peer_out"
}

# said : what perekod-cli told on standard error in measure's last run, but the notice of the
# file written (a loss it counted tells why our output is not iconv's).
said() {
  { grep '^perekod-cli:' "$work/stderr.txt" || true; } | head -n 3 | cut -c 1-200 | sed 's/^/  said: /'
}

# same_as_peer : whether $ours_out is $peer_out byte for byte ("same", or "differs@BYTE").
same_as_peer() {
  local first
  if cmp -s "$ours_out" "$peer_out"; then echo same; return; fi
  first=$(cmp "$ours_out" "$peer_out" 2>&1 | head -n 1 | sed -n 's/.* byte \([0-9]*\).*/\1/p')
  echo "differs@${first:-end}"
}

# recode FROM TO ICONV_FROM ICONV_TO FILE : a default-rules convert to a file, beside iconv.
recode() {
  local from="$1" to="$2" ifrom="$3" ito="$4" file="$5" ours words same
  measure --remove "$ours_out" /dev/null "$cli" convert --from "$from" --to "$to" --lines unix \
    -o "$ours_out" "$file"
  ours=$FIGURES
  words=$(said)
  measure --remove "$peer_out" "$peer_out" iconv -f "$ifrom" -t "$ito" "$file"
  same=$(same_as_peer)
  case_block "$from>$to" \
    "convert --from $from --to $to --lines unix -o FILE  vs  iconv -f $ifrom -t $ito > FILE" \
    iconv "$file" "$ours" "$FIGURES" 0.4 "$same"
  echo "  output: $same as iconv's"
  [ -z "$words" ] || echo "$words"
  rm -f "$ours_out" "$peer_out"
}

# recode_stdout FROM TO ICONV_FROM ICONV_TO FILE : the same convert to standard output.
recode_stdout() {
  local from="$1" to="$2" ifrom="$3" ito="$4" file="$5" ours words same
  measure --remove "$ours_out" "$ours_out" "$cli" convert --from "$from" --to "$to" --lines unix \
    "$file"
  ours=$FIGURES
  words=$(said)
  measure --remove "$peer_out" "$peer_out" iconv -f "$ifrom" -t "$ito" "$file"
  same=$(same_as_peer)
  case_block "$from>$to>" \
    "convert --from $from --to $to --lines unix > FILE  vs  iconv -f $ifrom -t $ito > FILE" \
    iconv "$file" "$ours" "$FIGURES" 0.3 "$same"
  echo "  output: $same as iconv's"
  [ -z "$words" ] || echo "$words"
  rm -f "$ours_out" "$peer_out"
}

# view_utf8 FILE : the default-rules view of a UTF-8 file into a file, beside iconv.
view_utf8() {
  local ours words same
  measure --remove "$ours_out" "$ours_out" "$cli" view --from utf8 "$1"
  ours=$FIGURES
  words=$(said)
  measure --remove "$peer_out" "$peer_out" iconv -f UTF-8 -t UTF-8 "$1"
  same=$(same_as_peer)
  case_block "view utf8" "view --from utf8 > FILE  vs  iconv -f UTF-8 -t UTF-8 > FILE" iconv \
    "$1" "$ours" "$FIGURES" 0.4 "$same"
  echo "  output: $same as iconv's"
  [ -z "$words" ] || echo "$words"
  rm -f "$ours_out" "$peer_out"
}

echo "perekod-cli: $cli"
if ((${#classic[@]})); then
  echo "Classic cases with --classic."
else
  echo "This perekod-cli knows no --classic: the classic cases run on its default rules."
fi
echo "Medians of $runs runs; peak: the highest of them. Load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
if wanted classic; then
  view "$text"
  view "$prose"
  view "$short" 1.0
  hex "$text"
  hex "$short"
  convert "$text"
  convert "$prose"
  prose_ours=$CASE_OURS
  prose_peer=$CASE_PEER
  convert "$short" 1.0
  if [ "$big" = 1 ]; then
    convert "$bigfile"
    # Linear time and flat memory: the big file's figures over the prose file's, beside the sizes'.
    grown() {  # LABEL SMALL_FIGURES BIG_FIGURES
      local -a s b
      read -r -a s <<<"$2"
      read -r -a b <<<"$3"
      echo "$1 wall x$(ratio "${b[0]}" "${s[0]}"), peak x$(ratio "${b[4]}" "${s[4]}")"
    }
    echo "  against $(basename "$prose"), x$(ratio "$(stat -c %s "$bigfile")" "$(stat -c %s "$prose")") the size:"\
         "$(grown perekod-cli "$prose_ours" "$CASE_OURS"); $(grown iconv "$prose_peer" "$CASE_PEER")"
  fi
fi
if wanted default; then
  recode koi utf8 KOI8-R UTF-8 "$signs_koi"
  recode utf8 koi UTF-8 KOI8-R "$signs_koi_utf8"
  recode utf8 utf8 UTF-8 UTF-8 "$signs"
  recode utf8 win UTF-8 CP1251 "$signs_win_utf8"
  recode win utf8 CP1251 UTF-8 "$signs_win"
  view_utf8 "$signs"
  # A perekod-cli that takes a convert without -o as a filter writes standard output.
  if printf 'a\n' | "$cli" convert --from koi --to utf8 - >/dev/null 2>&1; then
    recode_stdout koi utf8 KOI8-R UTF-8 "$signs_koi"
    recode_stdout utf8 koi UTF-8 KOI8-R "$signs_koi_utf8"
    recode_stdout utf8 utf8 UTF-8 UTF-8 "$signs"
    recode_stdout utf8 win UTF-8 CP1251 "$signs_win_utf8"
    recode_stdout win utf8 CP1251 UTF-8 "$signs_win"
  else
    echo
    echo "This perekod-cli writes no convert to standard output: those cases are left out."
  fi
fi

echo
echo "Summary: wall ours/peer, our peak as a multiple of the file size, and for the default-rules"
echo "cases the goal for wall ours/peer and whether our output was iconv's"
printf '%-10s %-6s %-32s %9s %10s %6s %-6s %s\n' case peer file "wall o/p" "peak/file" goal "" output
printf '%s\n' "${summary[@]}"
