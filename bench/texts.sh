# Sourced by the bench scripts (with $here, $work and $megabytes set): the generated texts they
# share, made once into $work and reused, so that figures from different scripts and days are of
# the same bytes.
#   text   MEGABYTES MB of made-up words, CR LF (make_text.py)
#   prose  MEGABYTES MB of sentences with ё, quotes, dashes and numbers, CR LF, ~60-byte lines
#          (make_prose.py)
#   short  MEGABYTES/2 MiB of two-letter lines, LF (make_short_lines.py)
text="$work/russian-${megabytes}mb.koi"
prose="$work/prose-${megabytes}mb.koi"
short="$work/short-lines-$((megabytes / 2))mib.koi"

# generate FILE CMD... : runs CMD with FILE.part added to its arguments and names the result FILE,
# unless FILE is there from an earlier run; a run stopped half way leaves no FILE behind.
generate() {
  local file="$1"; shift
  [ -f "$file" ] && return
  echo "Generating $file ..."
  "$@" "$file.part"
  mv "$file.part" "$file"
}

# python_maker SCRIPT AMOUNT OUT : the generators' own order of arguments.
python_maker() { python3 "$here/bench/$1" "$3" "$2"; }

# texts NAME... : makes the named texts (text, prose, short) that are not there yet.
texts() {
  local name
  for name in "$@"; do
    case "$name" in
      text) generate "$text" python_maker make_text.py "$megabytes" ;;
      prose) generate "$prose" python_maker make_prose.py "$megabytes" ;;
      short) generate "$short" python_maker make_short_lines.py $((megabytes / 2)) ;;
    esac
  done
}
