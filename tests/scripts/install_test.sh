#!/usr/bin/env bash
# cmake --install into a DESTDIR: lists what landed and checks it against what a Debian system
# needs (programs, menu entry, icon, man page, completion), and that the man page and the
# completion name every code perekod-cli knows.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
dest="$(mktemp -d)"
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The names and paths of the built programs, as CMake wrote them.
source "$build/programs.sh"

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
landed="$(cd "$dest" && find . -type f | sed 's|^\./|/|' | sort)"
echo "Installed:"
echo "$landed"

expected="/usr/bin/perekod-cli
/usr/share/bash-completion/completions/perekod-cli
/usr/share/man/man1/perekod-cli.1.gz"
# The window is built only where Qt is found.
if [ -n "$window_program" ]; then
  expected+="
/usr/bin/perekod
/usr/share/man/man1/perekod.1.gz
/usr/share/applications/perekod.desktop
/usr/share/icons/hicolor/scalable/apps/perekod.svg"
  grep -qx 'Icon=perekod' "$dest/usr/share/applications/perekod.desktop" || fail "the desktop file's Icon is not perekod"
  grep -qx 'Exec=perekod %f' "$dest/usr/share/applications/perekod.desktop" || fail "the desktop file does not start perekod"
  grep -q '<svg' "$dest/usr/share/icons/hicolor/scalable/apps/perekod.svg" || fail "the icon is no SVG"
  zcat "$dest/usr/share/man/man1/perekod.1.gz" | grep -qx '\.SH NAME' || fail "the window's man page has no NAME"
fi
[ "$landed" = "$(sort <<<"$expected")" ] || fail "expected exactly:
$(sort <<<"$expected")"

cli="$dest/usr/bin/perekod-cli"
"$cli" --version | grep -q '^perekod-cli ' || fail "the installed perekod-cli does not run"
# "--to:   win, dos or mac" -> "win dos mac"
# "auto" (and "auto-lines") is no code but a choice of --from.
codes() { "$cli" --help | sed -n "s/^$1: *//p" | sed 's/ (default .*//; s/, / /g; s/ or / /g; s/ auto\b//'; }
read_codes="$(codes --from)"
write_codes="$(codes --to)"
[ -n "$read_codes" ] && [ -n "$write_codes" ] || fail "no codes in perekod-cli --help"

page="$(zcat "$dest/usr/share/man/man1/perekod-cli.1.gz")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
  grep -qx "\.SH $section" <<<"$page" || fail "the man page has no $section"
done
for code in $read_codes; do
  grep -qx "\.B $code" <<<"$page" || fail "the man page does not name the code $code"
done
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$dest/usr/share/man/man1/perekod-cli.1.gz" 2>&1 >/dev/null | grep . && fail "man warns about the page"
fi

# What the completion offers after the words given.
complete_after() {
  bash -c 'source "$1"; shift; COMP_WORDS=(perekod-cli "$@"); COMP_CWORD=$(($# )); _perekod_cli
           echo "${COMPREPLY[*]}"' _ "$dest/usr/share/bash-completion/completions/perekod-cli" "$@"
}
[ "$(complete_after "")" = "view hex stats convert detect repair --help --version --list-codes grep" ] || fail "verbs: $(complete_after "")"
[ "$(complete_after convert --to "")" = "$write_codes" ] || fail "--to: $(complete_after convert --to "")"
[ "$(complete_after view --from "")" = "$read_codes auto auto-lines" ] || fail "--from: $(complete_after view --from "")"
complete_after convert --in | grep -qw -- --in-place || fail "convert options: $(complete_after convert --in)"
echo "install: every file in its place; the man page and completion name every code"
