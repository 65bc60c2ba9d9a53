# Sourced by the bench scripts (with $runs, $work and $timed set): runs a command $runs times
# under the timer (bench/timed.cpp: /usr/bin/time's figures, the seconds to the tenth of a
# millisecond) and keeps the medians. Wall time alone hides where it goes: on these machines a
# fresh memory page is dear (a plain read of 100 MB spent half its time in the kernel on page
# faults), so user and system time, minor faults and the peak resident size are kept beside it.

# median: the median of the numbers on standard input, one a line (the mean of the middle two
# for an even count).
median() {
  sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

# measure [--remove PATH] OUT CMD... : runs CMD $runs times with its standard output into OUT.
# --remove deletes PATH (a file or a folder) before every run, outside the timing, so that each
# run writes anew as a user's first run does, not over the last run's pages. Sets WALL_S, USER_S
# and SYS_S (median seconds), FAULTS (median minor page faults), PEAK_KIB (the highest peak resident
# size of the runs) and FIGURES (all five, in that order, for row). A failing run stops the
# script with its error: its times would be those of a shorter job.
measure() {
  local remove="" times="$work/times.txt" i
  if [ "$1" = --remove ]; then remove="$2"; shift 2; fi
  local out="$1"; shift
  : >"$times"
  for ((i = 0; i < runs; i++)); do
    [ -z "$remove" ] || rm -rf "$remove"
    if ! "$timed" "$times" "$@" >"$out" 2>"$work/stderr.txt"; then
      echo "error: failed: $*" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    fi
  done
  summarize "$times"
}

# summarize TIMES : measure's figures from a file of the timer's lines (wall, user and system
# seconds, minor faults, peak KiB).
summarize() {
  WALL_S=$(awk '{print $1}' "$1" | median)
  USER_S=$(awk '{print $2}' "$1" | median)
  SYS_S=$(awk '{print $3}' "$1" | median)
  FAULTS=$(awk '{print $4}' "$1" | median)
  PEAK_KIB=$(awk '{print $5}' "$1" | sort -g | tail -n 1)
  FIGURES="$WALL_S $USER_S $SYS_S $FAULTS $PEAK_KIB"
}

# header: the column titles over row's lines.
header() {
  printf '  %-12s %8s %8s %8s %13s %9s\n' "" "wall s" "user s" "sys s" "minor faults" "peak MiB"
}

# row LABEL WALL USER SYS FAULTS PEAK_KIB : one side's figures (measure's FIGURES) under header.
row() {
  printf '  %-12s %8.3f %8.3f %8.3f %13.0f %9s\n' "$1" "$2" "$3" "$4" "$5" "$(mib $(($6 * 1024)))"
}

# mib BYTES : BYTES in MiB with one decimal.
mib() {
  awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'
}

# ratio A B : A / B with two decimals ("n/a" when B is 0).
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'
}
