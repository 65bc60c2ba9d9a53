#!/usr/bin/env bash
# ./run.sh over a stand-in tree whose perekod-cli is one small file: when the build fails, the
# compiler's message must reach the user; when it succeeds, the build says nothing and the
# program runs.
#   run_sh_test.sh SOURCE_ROOT
set -euo pipefail
root="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/cli" "$tree/cmake"
cp "$root/run.sh" "$tree/"
cp "$root/scripts/"*.sh "$tree/scripts/"
cp "$root/cmake/programs.cmake" "$tree/cmake/"
# The stand-in names its program as the real tree does, so run.sh finds it only by that name.
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(standin LANGUAGES CXX)
include(cmake/programs.cmake)
add_subdirectory(cli)
recode_write_program_list()
CMAKE
echo 'add_executable(${RECODE_CLI_PROGRAM} main.cpp)' >"$tree/cli/CMakeLists.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

echo 'int main() { return undeclared_on_purpose; }' >"$tree/cli/main.cpp"
status=0
"$tree/run.sh" --cli >"$tree/out" 2>"$tree/err" || status=$?
((status != 0)) || fail "a broken build exits 0"
grep -q undeclared_on_purpose "$tree/err" || fail "the compiler's message is not shown: $(cat "$tree/err")"

printf '#include <cstdio>\nint main(int, char** argv) { std::puts(argv[1]); }\n' >"$tree/cli/main.cpp"
"$tree/run.sh" --cli hello >"$tree/out" 2>"$tree/err" || fail "a good build fails: $(cat "$tree/err")"
[ "$(cat "$tree/out")" = hello ] || fail "unexpected output: $(cat "$tree/out")"
[ ! -s "$tree/err" ] || fail "a good build is not quiet: $(cat "$tree/err")"
# Without Qt there is no window: a FILE is not handed to the CLI as if it were a verb.
status=0
"$tree/run.sh" letter.txt >"$tree/out" 2>"$tree/err" || status=$?
((status == 1)) || fail "a FILE without a window exits $status"
grep -q 'window was not built' "$tree/err" || fail "no word on the missing window: $(cat "$tree/err")"
[ ! -s "$tree/out" ] || fail "the CLI ran with the FILE: $(cat "$tree/out")"
echo "run.sh: quiet on success, shows the compiler on failure"
