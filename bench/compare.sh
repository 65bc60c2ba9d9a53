#!/usr/bin/env bash
# Times recode-cli beside the standard tools on generated Russian texts in KOI-8:
#   view --from koi --raw             vs  iconv -f KOI8-R -t CP1251   (to /dev/null)
#   hex --raw                         vs  xxd                         (to /dev/null)
#   convert --from koi --to dos -o F  vs  iconv -f KOI8-R -t CP866 > F  (F on the same disk)
# on the texts of bench/texts.sh (text, prose, short: the last shows the cost of a line), and
#   big    with BIG=1, about 2 GB of prose copies, convert only: peak memory should stay as on
#          the 100 MB prose and the time grow with the size
# Each case prints, for both sides, the medians of RUNS runs of wall, user and system seconds and
# minor page faults, the highest peak resident size, then wall(ours) / wall(peer) and each peak as
# a multiple of the file size. A summary of the ratios closes the output.
#   bench/compare.sh         (RUNS=5 MEGABYTES=100 BIG=0 by default)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-5}"
megabytes="${MEGABYTES:-100}"
big="${BIG:-0}"
work="$here/bench/out"
mkdir -p "$work"

source "$here/bench/release_cli.sh"
source "$here/bench/measure.sh"
source "$here/bench/texts.sh"

texts text prose short
# About 2 GB as copies of the prose file, on the same disk, so that it is read as the small
# files are.
copies=$(((2000 + megabytes - 1) / megabytes))
bigfile="$work/prose-${megabytes}mb-x${copies}.koi"
if [ "$big" = 1 ]; then
  cat_copies() { for ((c = 0; c < copies; c++)); do cat "$prose"; done >"$1"; }
  generate "$bigfile" cat_copies
fi

summary=()
ours_out="$work/convert.ours"
peer_out="$work/convert.peer"

# case_block TITLE PEER FILE OURS_FIGURES PEER_FIGURES : one case's block, and its summary line;
# keeps the figures in CASE_OURS and CASE_PEER.
case_block() {
  CASE_OURS="$4"
  CASE_PEER="$5"
  local title="$1" peer="$2" file="$3" size ours_wall ours_peak peer_peak
  local -a ours theirs
  read -r -a ours <<<"$4"
  read -r -a theirs <<<"$5"
  size=$(stat -c %s "$file")
  echo
  echo "$title   on $(basename "$file") ($(mib "$size") MiB)"
  header
  row recode-cli "${ours[@]}"
  row "$peer" "${theirs[@]}"
  ours_wall=$(ratio "${ours[0]}" "${theirs[0]}")
  ours_peak=$(ratio $((ours[4] * 1024)) "$size")
  peer_peak=$(ratio $((theirs[4] * 1024)) "$size")
  echo "  wall ours/$peer: $ours_wall    peak / file size: ours $ours_peak, $peer $peer_peak"
  summary+=("$(printf '%-9s %-7s %-36s %9s %10s' "${title%% *}" "$peer" "$(basename "$file")" "$ours_wall" "$ours_peak")")
}

# view FILE / hex FILE / convert FILE : one case of each kind.
view() {
  local ours
  measure /dev/null "$cli" view --from koi --raw "$1"; ours=$FIGURES
  measure /dev/null iconv -f KOI8-R -t CP1251 "$1"
  case_block "view --from koi --raw  vs  iconv -f KOI8-R -t CP1251" iconv "$1" "$ours" "$FIGURES"
}
hex() {
  local ours
  measure /dev/null "$cli" hex --raw "$1"; ours=$FIGURES
  measure /dev/null xxd "$1"
  case_block "hex --raw  vs  xxd" xxd "$1" "$ours" "$FIGURES"
}
convert() {
  local ours
  measure --remove "$ours_out" /dev/null "$cli" convert --from koi --to dos -o "$ours_out" "$1"
  ours=$FIGURES
  measure --remove "$peer_out" "$peer_out" iconv -f KOI8-R -t CP866 "$1"
  case_block "convert --from koi --to dos -o FILE  vs  iconv -f KOI8-R -t CP866 > FILE" iconv \
    "$1" "$ours" "$FIGURES"
  rm -f "$ours_out" "$peer_out"
}

echo "recode-cli: $cli"
echo "Medians of $runs runs; peak: the highest of them. Load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
view "$text"
view "$prose"
view "$short"
hex "$text"
hex "$short"
convert "$text"
convert "$prose"
prose_ours=$CASE_OURS
prose_peer=$CASE_PEER
convert "$short"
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
       "$(grown recode-cli "$prose_ours" "$CASE_OURS"); $(grown iconv "$prose_peer" "$CASE_PEER")"
fi

echo
echo "Summary: wall ours/peer, and our peak as a multiple of the file size"
printf '%-9s %-7s %-36s %9s %10s\n' case peer file "wall o/p" "peak/file"
printf '%s\n' "${summary[@]}"
