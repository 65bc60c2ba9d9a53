#!/usr/bin/env bash
# The README's commands as a user types them, in the tree itself: ./run.sh FILE opens the window
# on FILE (under Xvfb, found by its caption), ./run.sh --cli view FILE prints the text, every
# perekod-cli example of the README runs, and ./run.sh --package gives a .deb whose two programs
# run from a throwaway root.
#   readme_commands.sh SOURCE_ROOT
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  # A display of our own for the windows below: xvfb-run runs the script again inside one.
  exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$@"
fi
root="$(cd "$1" && pwd)"
work="$(mktemp -d)"
window_pid=
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

text='Привет, мир! Ёлки зелёные.'
file="$work/письмо.txt"
printf '%s\n' "$text" | iconv -f UTF-8 -t CP1251 >"$file"
size="$(stat -c %s "$file")"

step "./run.sh --cli view FILE"
out="$("$root/run.sh" --cli view "$file")" || fail "./run.sh --cli view exits $?"
[ "$out" = "$text" ] || fail "./run.sh --cli view printed: $out"

# window_caption PROGRAM... : starts the window (with its arguments) on Xvfb's display and prints
# its caption once a window of the program shows one.
window_caption() {
  "$@" >"$work/window.out" 2>&1 &
  window_pid=$!
  local caption= tries=0
  while ((tries++ < 600)); do
    if ! kill -0 "$window_pid" 2>/dev/null; then
      cat "$work/window.out" >&2
      fail "the window ended before it showed: $*"
    fi
    caption="$(xdotool search --onlyvisible --pid "$window_pid" --name '.' getwindowname 2>/dev/null |
      head -n 1 || true)"
    [ -n "$caption" ] && break
    sleep 0.2
  done
  kill "$window_pid" 2>/dev/null || true
  wait "$window_pid" 2>/dev/null || true
  window_pid=
  printf '%s' "$caption"
}
expected_caption="Файл $file  в коде Windows   (размер: $size байт)"

step "./run.sh FILE"
# The build first, so that the window's wait below is only its start.
"$root/run.sh" --cli --version >/dev/null
caption="$(window_caption "$root/run.sh" "$file")"
[ "$caption" = "$expected_caption" ] || fail "./run.sh FILE shows the caption '$caption', not '$expected_caption'"

step "the README's perekod-cli examples"
source "$root/build/release/programs.sh"
inputs="$work/inputs"
mkdir -p "$inputs/old-archive/sub"
cp "$root/tests/data/koi/privet.txt" "$inputs/letter.koi"
cp "$root/tests/data/koi/privet.txt" "$inputs/old-archive/a.txt"
cp "$root/tests/data/koi/privet.txt" "$inputs/old-archive/sub/b.txt"
cp "$root/tests/data/dos/privet.txt" "$inputs/README.DOS"
cp "$root/tests/data/dos/privet.txt" "$inputs/TABLE.DOS"
cp "$root/tests/data/dos/privet.txt" "$inputs/notes.txt"
cp "$root/tests/data/utf8/privet.txt" "$inputs/letter.txt"
cp "$root/tests/data/mail/base64_crlf.eml" "$inputs/mail.eml"
cp "$root/tests/data/mail/three.mbox" "$inputs/archive.mbox"
# Paths in the examples are the tree's own.
ln -s "$root/tests" "$inputs/tests"
examples="$(sed -n '/^Examples:/,/^## /p' "$root/README.md" | sed -n 's/^    perekod-cli //p')"
[ "$(wc -l <<<"$examples")" -ge 5 ] || fail "the README's examples were not found"
while IFS= read -r example; do
  # Each in a fresh copy of the inputs; a pager is no use here.
  rm -rf "$work/run" && cp -a "$inputs" "$work/run"
  command="${example/| less/| cat}"
  (cd "$work/run" && eval "\"\$cli_program\" $command") >"$work/example.out" 2>&1 ||
    { cat "$work/example.out" >&2; fail "perekod-cli $example exits non-zero"; }
  [ -s "$work/example.out" ] || [ -n "$(find "$work/run" -newer "$inputs/letter.koi" -type f)" ] ||
    fail "perekod-cli $example did nothing"
done <<<"$examples"

step "./run.sh --package"
deb="$("$root/run.sh" --package 2>/dev/null)" || fail "./run.sh --package exits $?"
[ -f "$deb" ] || fail "./run.sh --package printed no package: $deb"
dpkg -x "$deb" "$work/root"
source "$root/build/package/programs.sh"
out="$("$work/root/usr/bin/$(basename "$cli_program")" view "$file")" || fail "the packaged perekod-cli exits $?"
[ "$out" = "$text" ] || fail "the packaged perekod-cli printed: $out"
caption="$(window_caption "$work/root/usr/bin/$(basename "$window_program")" "$file")"
[ "$caption" = "$expected_caption" ] || fail "the packaged perekod shows the caption '$caption'"

echo "README commands: the window, the CLI, every example and the package run as described"
