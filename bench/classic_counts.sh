#!/usr/bin/env bash
# Whether the classic rules got slower: counts the instructions perekod-cli runs (callgrind's Ir),
# which, unlike times on shared cores, are the same from run to run, for the classic cases
#   view --from koi --raw    convert --from koi --to dos    hex --raw    stats
# on the first SLICE_MB of the prose and of the short-lines texts of bench/texts.sh, once with
# the current tree's Release build and once with a build of an earlier commit, and prints both
# counts, new / base, and whether the two wrote the same output. A case over LIMIT is flagged and
# makes the exit status 1. Each binary gets --classic when its --help names it.
#   bench/classic_counts.sh   (BASE=48d73cc SLICE_MB=5 LIMIT=1.03 by default)
# BASE is built once, Release, in a temporary git worktree under build/ (only perekod-cli, no tests
# or benchmarks); its binary is kept as build/classic-base-SHA/perekod-cli for later runs.
# NEW_CLI=PATH or BASE_CLI=PATH take a binary as it is instead of building one.
# perf stat would be quicker, but this machine's perf has no instruction counter ("not
# supported"), and callgrind's counts repeat exactly.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
base="${BASE:-48d73cc}"
slice="${SLICE_MB:-5}"
limit="${LIMIT:-1.03}"
work="$here/bench/out"
mkdir -p "$work"

command -v valgrind >/dev/null || { echo "error: valgrind is missing (apt-get install valgrind)" >&2; exit 1; }

if [ -n "${NEW_CLI:-}" ]; then
  new_cli="$NEW_CLI"
else
  source "$here/bench/release_cli.sh"
  new_cli="$cli"
fi

# build_base : builds perekod-cli of $base into $base_cli, in a worktree that goes away after.
build_base() {
  local dir="$1" src="$1/src" bld="$1/build" built
  # What a run stopped by force left behind (only this path's worktree).
  git -C "$here" worktree remove --force "$src" 2>/dev/null || true
  rm -rf "$src" "$bld"
  echo "Building perekod-cli of $base in $dir ..."
  git -C "$here" worktree add --quiet --detach "$src" "$sha"
  # The worktree is registered in the repository: take it away however the build ends.
  trap "git -C $(printf %q "$here") worktree remove --force $(printf %q "$src") 2>/dev/null || true; rm -rf $(printf %q "$src") $(printf %q "$bld")" EXIT
  if ! { cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRECODE_TESTS=OFF \
           -DRECODE_BENCH=OFF && cmake --build "$bld" --target perekod-cli -j 2; } >"$dir/build.log" 2>&1; then
    cat "$dir/build.log" >&2
    exit 1
  fi
  built=$(find "$bld" -name perekod-cli -type f -perm -u+x | head -n 1)
  cp "$built" "$base_cli.part"
  mv "$base_cli.part" "$base_cli"
  git -C "$here" worktree remove --force "$src"
  rm -rf "$bld"
  trap - EXIT
}

if [ -n "${BASE_CLI:-}" ]; then
  base_cli="$BASE_CLI"
  base="$BASE_CLI"
else
  sha=$(git -C "$here" rev-parse --verify --quiet "$base^{commit}") ||
    { echo "error: no commit $base" >&2; exit 1; }
  base_dir="$here/build/classic-base-${sha:0:12}"
  base_cli="$base_dir/perekod-cli"
  mkdir -p "$base_dir"
  [ -x "$base_cli" ] || build_base "$base_dir"
fi

# The same bytes as the start of compare.sh's prose and short-lines texts (the generators repeat
# one chunk), made directly at the small size.
megabytes="$slice"
source "$here/bench/texts.sh"
prose_slice="$work/prose-${slice}mb.koi"
short_slice="$work/short-lines-${slice}mib.koi"
generate "$prose_slice" python_maker make_prose.py "$slice"
generate "$short_slice" python_maker make_short_lines.py "$slice"

# Each binary gets --classic when its --help names it: a base whose default is already the true
# rules must be counted by the classic rules too, or the two counts are of different rules.
new_flags=()
new_help=$("$new_cli" --help 2>&1 || true)
if [[ $new_help == *--classic* ]]; then new_flags=(--classic); fi
base_flags=()
base_help=$("$base_cli" --help 2>&1 || true)
if [[ $base_help == *--classic* ]]; then base_flags=(--classic); fi

# count OUT CLI ARGS... : the instructions CLI ARGS runs (its output to OUT), on standard output.
# A convert's -o target is OUT itself; a view's standard output goes there.
count() {
  local out="$1" log="$work/callgrind.log" n; shift
  rm -f "$out"
  if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$log" "$@" \
       >"$out.stdout" 2>"$work/stderr.txt"; then
    echo "error: failed: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  [ -e "$out" ] || mv "$out.stdout" "$out"
  rm -f "$out.stdout"
  n=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$log")
  if [ -z "$n" ]; then echo "error: no count in $log" >&2; exit 1; fi
  echo "$n"
}

over=0
# compare_case FILE ARGS... : one case, ARGS being the verb and its options (FILE is added; a
# convert's "-o" is followed by its target here).
compare_case() {
  local file="$1" verb="$2"; shift 2
  local base_out="$work/counts.base" new_out="$work/counts.new" base_n new_n r same flag=""
  local -a base_args=("$verb" "${base_flags[@]}") new_args=("$verb" "${new_flags[@]}")
  if [ "$verb" = convert ]; then
    base_n=$(count "$base_out" "$base_cli" "${base_args[@]}" "$@" -o "$base_out" "$file")
    new_n=$(count "$new_out" "$new_cli" "${new_args[@]}" "$@" -o "$new_out" "$file")
  else
    base_n=$(count "$base_out" "$base_cli" "${base_args[@]}" "$@" "$file")
    new_n=$(count "$new_out" "$new_cli" "${new_args[@]}" "$@" "$file")
  fi
  r=$(awk -v a="$new_n" -v b="$base_n" 'BEGIN { printf "%.4f", a / b }')
  if cmp -s "$base_out" "$new_out"; then same=same; else same=DIFFERS; fi
  if awk -v r="$r" -v l="$limit" 'BEGIN { exit !(r > l) }'; then flag="OVER $limit"; over=1; fi
  rm -f "$base_out" "$new_out"
  printf '%-28s %-24s %15s %15s %8s  %-7s %s\n' "$verb $*" "$(basename "$file")" "$base_n" \
    "$new_n" "$r" "$same" "$flag"
}

echo "base: $base_cli ($base)${base_flags[*]:+ with ${base_flags[*]}}"
echo "new:  $new_cli${new_flags[*]:+ with ${new_flags[*]}}"
echo "Instructions (callgrind Ir) on $slice MB slices; flagged when new/base is over $limit."
printf '%-28s %-24s %15s %15s %8s  %s\n' case text base new new/base output
for file in "$prose_slice" "$short_slice"; do
  compare_case "$file" view --from koi --raw
  compare_case "$file" convert --from koi --to dos
  compare_case "$file" hex --raw
  compare_case "$file" stats
done
if ((over)); then
  echo "Some classic case runs more than $limit times the instructions of $base."
  exit 1
fi
