# Sourced by the bench scripts (with $here set to the tree): installs what is missing, builds
# perekod-cli and the timer in the Release build and sets $cli and $timed to them;
# release_build TARGET... builds more there.
bash "$here/scripts/setup.sh"
release="$here/build/release"
cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

# release_build TARGET... : builds the targets in the Release build, on two jobs (the cores are
# shared), showing the compiler's output only when it fails.
release_build() {
  if ! cmake --build "$release" -j 2 --target "$@" >"$release/bench-build.log" 2>&1; then
    cat "$release/bench-build.log" >&2
    return 1
  fi
}

release_build perekod-cli timed
cli="$release/cli/perekod-cli"
timed="$release/bench/timed"
