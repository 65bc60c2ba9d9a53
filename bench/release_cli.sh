# Sourced by the bench scripts (with $here set to the tree): installs what is missing, builds
# recode-cli in the Release build and sets $cli to it.
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/release" --target recode-cli >/dev/null
cli="$here/build/release/cli/recode-cli"
