#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build/fuzz, as fuzz/run.sh does) and runs each once
# over its seed corpus, tests/data (the regression inputs of tests/data/regress among them).
# Prints one line per target; exits non-zero when a target fails to build or any input fails.
#   fuzz/check.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
log="$build/check-build.log"
mkdir -p "$build/artifacts"

# A second run compiles only what changed, through ccache where it is installed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
fi
if ! { CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRECODE_GUI=OFF "${launcher[@]}" &&
       mapfile -t targets <"$build/fuzz/targets.txt" &&
       cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "fuzz targets: the clang build failed (log: $log)"
  exit 1
fi
mapfile -t targets <"$build/fuzz/targets.txt"

status=0
for t in "${targets[@]}"; do
  out="$build/check-$t.log"
  rc=0
  start=$SECONDS
  "$build/fuzz/$t" -runs=0 -timeout=60 -artifact_prefix="$build/artifacts/check-$t-" \
    "$root/tests/data" >"$out" 2>&1 || rc=$?
  inputs="$(sed -nE 's/^Done ([0-9]+) runs.*/\1/p' "$out" | tail -n 1)"
  if [ "$rc" -ne 0 ]; then
    status=1
    grep -E 'ERROR|INVARIANT|SUMMARY|Test unit written' "$out" | head -n 8 || true
    printf '%-18s FAILED (exit %s; log: %s)\n' "$t" "$rc" "$out"
  else
    printf '%-18s ok: %s runs in %ss\n' "$t" "${inputs:-?}" "$((SECONDS - start))"
  fi
done
exit "$status"
