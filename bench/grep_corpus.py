#!/usr/bin/env python3
"""Archives of real Russian text in six codes, for perekod-cli grep.

  grep_corpus.py check PEREKOD_CLI WORK   the held-out fifth of the Russian help the detector is
      trained on (gimp-help-ru, kicad-doc-ru; scripts/detect/detect_corpus.py), cut into files of
      20 to 200 lines, each in one of koi, dos, win, utf8, iso and mac, under WORK/check/; then
      words and phrases of every frequency looked for with perekod-cli grep -r (as typed, -i,
      -w, -i -w, --yo) and compared with the lines of the original text that hold them. Prints
      the lines expected, found, missed and found wrongly; exit status 1 when any was missed or
      found wrongly.
  grep_corpus.py big WORK MEGABYTES       all of that help, cut and coded the same way over and
      over into WORK/mixed/ (files of 50 KB to 2 MB) until MEGABYTES MB are written, and the same
      files in UTF-8 under WORK/utf8/, for bench/grep_bench.sh.
"""

import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts", "detect"))
import detect_corpus  # noqa: E402

# perekod-cli's name of each code, and Python's.
CODES = [("koi", "koi8_r"), ("dos", "cp866"), ("win", "cp1251"), ("utf8", "utf-8"),
         ("iso", "iso8859_5"), ("mac", "mac_cyrillic")]


def russian_lines(held_out_only):
    work = os.path.join(HERE, "..", "build", "detect-corpus")
    docs = detect_corpus.fetch_russian(work)
    if held_out_only:
        docs = detect_corpus.split(docs)[1]
    out = []
    for name in sorted(docs):
        lines = []
        for line in docs[name].split("\n"):
            line = line.strip()
            if not line:
                continue
            # Every line can be written in every code, so that a file holds the text whole.
            try:
                for _, codec in CODES:
                    line.encode(codec)
            except UnicodeEncodeError:
                continue
            lines.append(line)
        if lines:
            out.append(lines)
    return out


def cut(docs, rng, low, high):
    """Pieces of `low` to `high` lines, each with a code."""
    pieces = []
    for lines in docs:
        at = 0
        while at < len(lines):
            n = rng.randint(low, high)
            pieces.append((lines[at:at + n], CODES[rng.randrange(len(CODES))]))
            at += n
    return pieces


def is_word_char(c):
    o = ord(c)
    return (c.isascii() and (c.isalnum() or c == "_")) or (0xC0 <= o <= 0x24F and o not in (0xD7, 0xF7)) \
        or 0x400 <= o <= 0x52F


def fold(text, ignore_case, yo_is_ye):
    if ignore_case:
        text = text.lower()
    if yo_is_ye:
        text = text.replace("ё", "е").replace("Ё", "Е")
    return text


def holds(line, word, ignore_case, yo_is_ye, whole):
    text, want = fold(line, ignore_case, yo_is_ye), fold(word, ignore_case, yo_is_ye)
    at = text.find(want)
    while at >= 0:
        if not whole:
            return True
        before = at == 0 or not is_word_char(text[at - 1]) or not is_word_char(want[0])
        end = at + len(want)
        after = end == len(text) or not is_word_char(text[end]) or not is_word_char(want[-1])
        if before and after:
            return True
        at = text.find(want, at + 1)
    return False


def write_files(folder, pieces, utf8_folder=None):
    os.makedirs(folder, exist_ok=True)
    if utf8_folder:
        os.makedirs(utf8_folder, exist_ok=True)
    files = []
    for k, (lines, (name, codec)) in enumerate(pieces):
        text = "\n".join(lines) + "\n"
        path = os.path.join(folder, f"{k // 100:03d}", f"{k:06d}.{name}")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode(codec))
        if utf8_folder:
            same = os.path.join(utf8_folder, f"{k // 100:03d}", f"{k:06d}.{name}")
            os.makedirs(os.path.dirname(same), exist_ok=True)
            with open(same, "wb") as f:
                f.write(text.encode("utf-8"))
        files.append((path, lines, name))
    return files


def check(cli, work):
    rng = random.Random(35)
    folder = os.path.join(work, "check")
    subprocess.run(["rm", "-rf", folder], check=True)
    files = write_files(folder, cut(russian_lines(True), rng, 20, 200))
    words = sorted({w for _, lines, _ in files for line in lines
                    for w in re.findall(r"[А-Яа-яЁё]{3,}", line)})
    rng.shuffle(words)
    queries = words[:60]
    # Phrases of two words as they stand in the text.
    for _, lines, _ in rng.sample(files, 10):
        pair = re.search(r"[А-Яа-яЁё]{2,} [А-Яа-яЁё]{2,}", rng.choice(lines))
        if pair:
            queries.append(pair.group(0))
    queries += [w for w in words if "ё" in w][:5]
    modes = [([], False, True, False), (["-i"], True, True, False), (["-w"], False, True, True),
             (["-i", "-w"], True, True, True), (["-i", "--yo"], True, False, False)]
    expected = found = missed = wrong = 0
    codes = {}
    for word in queries:
        for options, ignore_case, yo_is_ye, whole in modes:
            want = set()
            for path, lines, _ in files:
                for n, line in enumerate(lines, 1):
                    if holds(line, word, ignore_case, yo_is_ye, whole):
                        want.add((path, n, line))
            run = subprocess.run([cli, "grep", "-r", "-H", "--code"] + options + ["--", word, folder],
                                 capture_output=True)
            got = set()
            for line in run.stdout.decode("utf-8").split("\n"):
                if not line:
                    continue
                path, code, n, text = line.split(":", 3)
                got.add((path, int(n), text))
                codes[path] = code
            expected += len(want)
            found += len(want & got)
            missed += len(want - got)
            wrong += len(got - want)
            for path, n, text in sorted(want - got)[:3]:
                print(f"  missed ({' '.join(options)} {word}) {path}:{n}: {text}")
            for path, n, text in sorted(got - want)[:3]:
                print(f"  found wrongly ({' '.join(options)} {word}) {path}:{n}: {text}")
    wrongly_read = sum(1 for path, _, name in files if path in codes and codes[path] != name)
    size = sum(os.path.getsize(path) for path, _, _ in files)
    print(f"{len(files)} files ({size // 1024} KB) in koi, dos, win, utf8, iso and mac; "
          f"{len(queries)} words and phrases x {len(modes)} option sets")
    print(f"lines expected {expected}, found {found}, missed {missed}, found wrongly {wrong}; "
          f"files with a match read in another code than written: {wrongly_read}")
    return 0 if missed == 0 and wrong == 0 else 1


def big(work, megabytes):
    rng = random.Random(500)
    docs = russian_lines(False)
    mixed, utf8 = os.path.join(work, "mixed"), os.path.join(work, "utf8")
    subprocess.run(["rm", "-rf", mixed, utf8], check=True)
    pieces, size = [], 0
    while size < megabytes * 1_000_000:
        rng.shuffle(docs)
        flat = [line for lines in docs for line in lines]
        at = 0
        while at < len(flat) and size < megabytes * 1_000_000:
            n = rng.randint(500, 20000)  # about 50 KB to 2 MB
            lines = flat[at:at + n]
            code = CODES[rng.randrange(len(CODES))]
            pieces.append((lines, code))
            size += len(("\n".join(lines) + "\n").encode(code[1]))
            at += n
    write_files(mixed, pieces, utf8)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 4 and sys.argv[1] == "big":
        big(sys.argv[2], int(sys.argv[3]))
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
