#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build/fuzz) and runs each for SECONDS seconds,
# then prints per target its speed and coverage.
#   fuzz/run.sh [SECONDS [TARGET...]]      (default 60 seconds, every target)
# The targets are the build's (fuzz/CMakeLists.txt: every fuzz/fuzz_*.cpp). New inputs collect in
# build/fuzz/corpus/<target>; tests/data is read as a seed corpus and never written. A crash
# leaves its input in build/fuzz/artifacts/; once mended, add it to tests/data/regress.
set -euo pipefail
seconds="${1:-60}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRECODE_GUI=OFF >/dev/null
if (($#)); then
  targets=("$@")
else
  mapfile -t targets <"$build/fuzz/targets.txt"
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

mkdir -p "$build/artifacts"
status=0
summary=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  log="$build/$t.log"
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s (log: $log)"
  rc=0
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$corpus" "$root/tests/data" >"$log" 2>&1 || rc=$?
  last="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
  cov="$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")"
  ft="$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")"
  execs="$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)"
  runs="$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n 1)"
  if [ "$rc" -ne 0 ]; then
    status=1
    grep -E 'ERROR|INVARIANT|SUMMARY|Test unit written' "$log" | head -n 8 || true
  fi
  summary+=("$(printf '%-16s exit %-3s runs %-10s exec/s %-8s cov: %-6s ft: %s' \
    "$t" "$rc" "${runs:-?}" "${execs:-?}" "${cov:-?}" "${ft:-?}")")
done

echo
echo "== summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit "$status"
