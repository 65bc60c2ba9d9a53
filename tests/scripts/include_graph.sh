#!/usr/bin/env bash
# Prints which folder includes which (engine rooms, app, dialogs, cli, recode) and fails when an
# arrow points up a layer (an engine room into app, dialogs, cli or recode; app into the programs)
# or when the engine's rooms include one another in a circle.
#   include_graph.sh [SOURCE_ROOT]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
cd "$root"

folders=(engine/codes engine/files engine/detection engine/document engine/find engine/repair
         engine/mail app dialogs cli recode)
# The layer of a folder: an arrow may point only to the same layer or a lower one.
layer() {
  case "$1" in
    engine/*) echo 0 ;;
    app | dialogs) echo 1 ;;
    *) echo 2 ;;
  esac
}

# Headers are included by file name alone (or by a path from the root), so each name is looked up
# in the folder that holds it.
declare -A home
for folder in "${folders[@]}"; do
  while IFS= read -r file; do
    home["$(basename "$file")"]="$folder"
    home["$file"]="$folder"
  done < <(find "$folder" -maxdepth 1 -name '*.h')
done

declare -A arrows
for folder in "${folders[@]}"; do
  while IFS= read -r included; do
    target="${home[$included]:-${home[$(basename "$included")]:-}}"
    [ -n "$target" ] && [ "$target" != "$folder" ] && arrows["$folder -> $target"]=1
  done < <(find "$folder" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) -exec \
             sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' {} +)
done

status=0
for arrow in $(printf '%s\n' "${!arrows[@]}" | sed 's/ -> /->/' | sort); do
  from="${arrow%%->*}"
  to="${arrow##*->}"
  mark=""
  if [ "$(layer "$to")" -gt "$(layer "$from")" ]; then
    mark="   <- upward"
    status=1
  fi
  echo "$from -> $to$mark"
done

# tsort names a loop on standard error when the rooms' arrows hold one.
engine_pairs="$(printf '%s\n' "${!arrows[@]}" | awk '$1 ~ /^engine\// && $3 ~ /^engine\// {print $1, $3}')"
if [ -n "$engine_pairs" ]; then
  loops="$( (echo "$engine_pairs" | tsort 2>&1 >/dev/null || true) | sed -n 's/^tsort: //p')"
  if [ -n "$loops" ]; then
    echo "circle among the engine's rooms:"
    echo "$loops"
    status=1
  fi
fi
exit "$status"
