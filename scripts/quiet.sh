#!/usr/bin/env bash
# Runs a command with its output held back: nothing is shown when it succeeds; when it fails,
# all it printed (a compiler's errors, say) goes to stderr. Exits with the command's status.
#   scripts/quiet.sh COMMAND [ARGS...]
set -uo pipefail
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1
status=$?
if ((status != 0)); then
  cat "$log" >&2
fi
exit "$status"
