# Sourced by the bench scripts (with $here, $work and $megabytes set): the generated texts they
# share, made once into $work and reused, so that figures from different scripts and days are of
# the same bytes.
#   text   MEGABYTES MB of made-up words, CR LF (make_text.py)
#   prose  MEGABYTES MB of sentences with ё, quotes, dashes and numbers, CR LF, ~60-byte lines
#          (make_prose.py)
#   short  MEGABYTES/2 MiB of two-letter lines, LF (make_short_lines.py)
#   signs  MEGABYTES MB of prose with « » — … № ≤ ≥ ° € ∞ and box drawing, UTF-8, LF, lines of
#          varied length (make_prose_signs.py); the same lines in three more forms:
#   signs_koi       its KOI-8 form (iconv's KOI8-R//TRANSLIT of it)
#   signs_koi_utf8  that KOI-8 form in UTF-8: only characters KOI8-R has
#   signs_win_utf8  its CP1251//TRANSLIT form in UTF-8: only characters Windows-1251 has
text="$work/russian-${megabytes}mb.koi"
prose="$work/prose-${megabytes}mb.koi"
short="$work/short-lines-$((megabytes / 2))mib.koi"
signs="$work/prose-signs-${megabytes}mb.utf8"
signs_koi="$work/prose-signs-${megabytes}mb.koi"
signs_koi_utf8="$work/prose-signs-koi-${megabytes}mb.utf8"
signs_win_utf8="$work/prose-signs-win-${megabytes}mb.utf8"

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
# signs_maker FORM AMOUNT OUT : make_prose_signs.py's.
signs_maker() { python3 "$here/bench/make_prose_signs.py" "$3" "$2" "$1"; }

# texts NAME... : makes the named texts (text, prose, short, signs, signs_koi, signs_koi_utf8,
# signs_win_utf8) that are not there yet.
texts() {
  local name
  for name in "$@"; do
    case "$name" in
      text) generate "$text" python_maker make_text.py "$megabytes" ;;
      prose) generate "$prose" python_maker make_prose.py "$megabytes" ;;
      short) generate "$short" python_maker make_short_lines.py $((megabytes / 2)) ;;
      signs) generate "$signs" signs_maker utf8 "$megabytes" ;;
      signs_koi) generate "$signs_koi" signs_maker koi "$megabytes" ;;
      signs_koi_utf8) generate "$signs_koi_utf8" signs_maker koi-utf8 "$megabytes" ;;
      signs_win_utf8) generate "$signs_win_utf8" signs_maker win-utf8 "$megabytes" ;;
    esac
  done
}
