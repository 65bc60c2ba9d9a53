#!/usr/bin/env bash
# Times recode-cli beside the standard tools on a generated 100 MB Russian text (KOI-8, CR LF):
#   view --from koi --raw   vs  iconv -f KOI8-R -t CP1251
#   hex --raw               vs  xxd
#   convert --from koi --to dos  vs  iconv -f KOI8-R -t CP866 (to a file on the same disk)
# Prints the median of RUNS runs, the ratio (ours / theirs) and the peak memory of each.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${RUNS:-5}"
megabytes="${MEGABYTES:-100}"
work="$here/bench/out"
mkdir -p "$work"

source "$here/bench/release_cli.sh"

text="$work/russian-${megabytes}mb.koi"
if [ ! -f "$text" ]; then
  echo "Generating $text ..."
  python3 "$here/bench/make_text.py" "$text" "$megabytes"
fi
size=$(stat -c %s "$text")

# measure CMD... : runs the command RUNS times; sets MEDIAN (wall seconds), USER and SYS (the
# medians of the user and system seconds), FAULTS (the median of minor page faults) and PEAK (KiB).
measure() {
  : >"$work/times.txt"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e %U %S %R %M' -a -o "$work/times.txt" "$@" >/dev/null 2>"$work/stderr.txt" || true
  done
  med() { sort -g -k"$1" "$work/times.txt" | awk -v c="$1" '{a[NR]=$c} END {print (NR%2)? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
  MEDIAN=$(med 1); USER=$(med 2); SYS=$(med 3); FAULTS=$(med 4)
  PEAK=$(sort -g -k5 "$work/times.txt" | tail -n 1 | awk '{print $5}')
}

row() {  # label ours_median ours_peak theirs_median theirs_peak (USER/SYS/FAULTS of ours in OURS)
  local ratio
  ratio=$(awk -v a="$2" -v b="$4" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
  printf '%-34s %8ss %8s MiB   %8ss %8s MiB   ratio %s   (ours: user %ss sys %ss, %s faults)\n' \
    "$1" "$2" "$(( $3 / 1024 ))" "$4" "$(( $5 / 1024 ))" "$ratio" $OURS
}

echo "File: $text ($size bytes), median of $runs runs"
printf '%-34s %9s %12s   %9s %12s\n' "" "ours" "peak" "theirs" "peak"

measure sh -c "'$cli' view --from koi --raw '$text' > /dev/null"; a=$MEDIAN; ap=$PEAK; OURS="$USER $SYS $FAULTS"
measure sh -c "iconv -f KOI8-R -t CP1251 '$text' > /dev/null"; b=$MEDIAN; bp=$PEAK
row "view --from koi  vs  iconv" "$a" "$ap" "$b" "$bp"
awk -v p="$ap" -v s="$size" 'BEGIN { printf "  view peak memory: %.2f x the file size\n", p * 1024 / s }'

measure sh -c "'$cli' hex --raw '$text' > /dev/null"; a=$MEDIAN; ap=$PEAK; OURS="$USER $SYS $FAULTS"
measure sh -c "xxd '$text' > /dev/null"; b=$MEDIAN; bp=$PEAK
row "hex --raw  vs  xxd" "$a" "$ap" "$b" "$bp"

measure "$cli" convert --from koi --to dos -o "$work/out.dos" "$text"; a=$MEDIAN; ap=$PEAK; OURS="$USER $SYS $FAULTS"
measure sh -c "iconv -f KOI8-R -t CP866 '$text' > '$work/out.iconv.dos'"; b=$MEDIAN; bp=$PEAK
row "convert koi->dos  vs  iconv" "$a" "$ap" "$b" "$bp"
rm -f "$work/out.dos" "$work/out.iconv.dos"
